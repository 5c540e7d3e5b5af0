/*
 * Compares a given text with the compiled token by gathering all byte differences before deciding.
 */
#include "config/confirmation_token.h"

namespace vardlune_lite {

bool confirmation_token_matches(std::string_view given) {
  // Equal lengths keep the loop's index inside both texts.
  if (given.size() != kConfirmationToken.size()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i]) ^ static_cast<unsigned char>(kConfirmationToken[i]);
  }
  return difference == 0;
}

}  // namespace vardlune_lite
