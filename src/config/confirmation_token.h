// The confirmation token that the scanner page sends with every request to
// move items to the Trash: a fixed setting shared with the page.  It proves
// that the request came through the page's confirmation step; it is not a
// secret from the user, but it is never logged or echoed in replies.
#pragma once

#include <string_view>

namespace vardlune_lite {

// Three lower-case words joined by hyphens, 13 ASCII characters.
inline constexpr std::string_view kConfirmationToken = "move-to-trash";
static_assert(kConfirmationToken.size() == 13);

// True only when `given` equals the token in length and every byte.  The
// time taken does not depend on where the first difference lies.
bool confirmation_token_matches(std::string_view given);

}  // namespace vardlune_lite
