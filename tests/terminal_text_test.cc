/*
 * Tests how untrusted text is made printable and how its tail is shortened. The first two tests
 * compare escaped output with exact strings, one from a table and one from generated code points.
 * The last checks that shortening counts displayed characters, so the width of an escape matters
 * as well as the byte length of the input.
 */
#include "cli/terminal_text.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vardlune_lite::cli {
namespace {

TEST(TerminalText, ControlCharactersAreShownEscaped) {
  // Some literals are split because a hex escape takes in every hex digit after it: "\x9b"
  // followed directly by "2J" would absorb the 2. The NUL row gives its length, 8, since a plain
  // literal would end at the NUL.
  const struct {
    std::string in;
    std::string want;
  } rows[] = {
      {"plain/name.txt", "plain/name.txt"},
      {"", ""},
      {"Fotos/Sommer \xc3\xa9t\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x93\xb7",
       "Fotos/Sommer \xc3\xa9t\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x93\xb7"},
      {"a\nb", "a\\nb"},
      {"a\tb\rc", "a\\tb\\rc"},
      {"\x1b]0;title\x07", "\\e]0;title\\x07"},
      {"\x1b[2J", "\\e[2J"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7f", "del\\x7f"},
      {"back\\slash", "back\\\\slash"},
      // C1 controls: U+009B is a one-character CSI on some terminals.
      {"csi\xc2\x9b"
       "2J",
       "csi\\u009b2J"},
      {"nel\xc2\x85", "nel\\u0085"},
      // Bidirectional overrides and line separators.
      {"evil\xe2\x80\xae"
       "txt.exe",
       "evil\\u202etxt.exe"},
      {"iso\xe2\x81\xa6x\xe2\x81\xa9", "iso\\u2066x\\u2069"},
      {"line\xe2\x80\xa8sep", "line\\u2028sep"},
      {"nbsp\xc2\xa0ok", "nbsp\xc2\xa0ok"},
      // Bytes that are not UTF-8: stray, cut short, overlong, surrogate.
      {"x\xff", "x\\xff"},
      {"cut\xc3", "cut\\xc3"},
      {"cut\xe2\x80", "cut\\xe2\\x80"},
      {"over\xc0\xaf", "over\\xc0\\xaf"},
      {"sur\xed\xa0\x80", "sur\\xed\\xa0\\x80"},
      {"big\xf4\x90\x80\x80", "big\\xf4\\x90\\x80\\x80"},
  };
  for (const auto& row : rows) EXPECT_EQ(terminal_text(row.in), row.want) << row.in;
}

// Every C1 control and every character Unicode marks Bidi_Control, and the
// two separators that break a line: none reaches the terminal as itself.
TEST(TerminalText, EveryC1AndBidiControlIsEscaped) {
  std::vector<char32_t> codes = {0x061C, 0x200E, 0x200F, 0x2028, 0x2029, 0x202A, 0x202B,
                                 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
  // Adds 32 codes to the 14 above. All lie between U+0080 and U+FFFF, so the two- and three-byte
  // encodings below are enough.
  for (char32_t c = 0x80; c <= 0x9F; ++c) codes.push_back(c);
  for (const char32_t c : codes) {
    std::string utf8;
    // U+0085 becomes C2 85: the top bits give 2, the low six give 5.
    if (c < 0x800) {
      utf8 = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      // U+202E becomes E2 80 AE, from the bit groups 2, 0 and 2E.
      utf8 = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    }
    EXPECT_EQ(terminal_text("a" + utf8 + "b"), fmt::format("a\\u{:04x}b", static_cast<unsigned>(c)))
        << std::hex << static_cast<unsigned>(c);
  }
}

TEST(TerminalTail, CutsBetweenCharactersNeverInsideOne) {
  const std::string e_acute = "\xc3\xa9";
  const std::string snowman = "\xe2\x98\x83";
  // The limit includes the ellipsis. "abcdef" at 4 keeps three letters after it, and at 1 only the
  // ellipsis remains. A newline shows as two characters, so "abc\n" at 3 just fits it; in "abc\nd"
  // the d takes one place, the escape would make four in all, and the result is two characters
  // long.
  const struct {
    std::string in;
    std::size_t max_chars;
    std::string want;
  } rows[] = {
      {"short", 60, "short"},
      {"abcdef", 6, "abcdef"},
      {"abcdef", 4, "…def"},
      {e_acute + e_acute + e_acute + e_acute, 3, "…" + e_acute + e_acute},
      {"/home/" + snowman + snowman + snowman, 3, "…" + snowman + snowman},
      {"x" + e_acute + "y", 3, "x" + e_acute + "y"},
      // An escape is kept whole or dropped whole.
      {"abc\n", 3, "…\\n"},
      {"abc\nd", 3, "…d"},
      {"aa\x1b"
       "bc",
       5, "…\\ebc"},
      {"aa\x1b"
       "bc",
       4, "…bc"},
      {"abc\xff", 5, "…\\xff"},
      {"abcdef", 1, "…"},
      {"abcdef", 0, ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(terminal_tail(row.in, row.max_chars), row.want) << row.in << " / " << row.max_chars;
  }
}

}  // namespace
}  // namespace vardlune_lite::cli
