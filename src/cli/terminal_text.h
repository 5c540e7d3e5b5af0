// Names from the disk shown on a terminal.  A folder name may hold escape
// sequences (retitle the window, clear the screen), newlines (forge a row of
// the summary) or bidirectional overrides (show a name reversed); on the
// terminal every such character is written as a visible escape instead:
//   \\  \t  \n  \r  \e      backslash, tab, newline, carriage return, escape
//   \xNN                    other C0 controls, DEL, bytes that are not UTF-8
//   \uNNNN                  C1 controls, bidirectional and line-separator marks
// All other characters, including every printable non-ASCII one, pass as
// they are.  The JSON outputs need none of this: they are for programs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vardlune_lite::cli {

std::string terminal_text(std::string_view text);

// The end of terminal_text(text), at most `max_chars` characters long, with
// "…" in front (counted in `max_chars`) when it had to be cut.  Cuts only
// between characters, never inside one or inside an escape.
std::string terminal_tail(std::string_view text, std::size_t max_chars);

}  // namespace vardlune_lite::cli
