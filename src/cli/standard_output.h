// Standard output is where the tool's result goes, so losing it is a
// failure: a full disk (`> /dev/full`) or a closed stream must not end in
// exit status 0 with nothing written.
#pragma once

#include <expected>
#include <string>

namespace vardlune_lite::cli {

// Call first in main.  A standard stream (0, 1, 2) that is closed gets
// /dev/null, so that no file or socket the tool opens later can take its
// number and receive what was meant for the terminal.  From then on the
// cause of the first write to std::cout that fails is kept.  Returns whether
// standard output was closed.
bool reserve_standard_streams();

// Call last.  Flushes standard output and fails with
// "could not write standard output: {os error text}" (the first failure's)
// when anything written to it was lost, or when it was closed at start.
std::expected<void, std::string> finish_standard_output(bool was_closed);

}  // namespace vardlune_lite::cli
