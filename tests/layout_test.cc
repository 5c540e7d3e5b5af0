// The source tree's own rules, held by checks: a file includes only from its
// own floor or below (the floors are the README's "Layout" list, read from
// the README itself), and docs/macos.md names only files that exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vardlune_lite {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = VARDLUNE_SOURCE_DIR;

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool is_folder_char(char c) { return (c >= 'a' && c <= 'z') || c == '_'; }

// The lower-case name (letters and '_') that starts `text`; empty if none.
std::string_view folder_name_at(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && is_folder_char(text[end])) ++end;
  return text.substr(0, end);
}

// Every NAME of "src/NAME" in `line`.
std::vector<std::string> src_folders(std::string_view line) {
  std::vector<std::string> names;
  for (std::size_t at = line.find("src/"); at != std::string_view::npos; at = line.find("src/", at + 4)) {
    const std::string_view name = folder_name_at(line.substr(at + 4));
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

// FOLDER of a line `#include "FOLDER/..."` (blanks allowed around '#').
std::optional<std::string> included_folder(std::string_view line) {
  const auto skip_blanks = [&line] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  skip_blanks();
  if (!line.starts_with('#')) return std::nullopt;
  line.remove_prefix(1);
  skip_blanks();
  if (!line.starts_with("include")) return std::nullopt;
  line.remove_prefix(7);
  const std::size_t before = line.size();
  skip_blanks();
  if (line.size() == before || !line.starts_with('"')) return std::nullopt;
  const std::string_view name = folder_name_at(line.substr(1));
  if (name.empty() || line.substr(1 + name.size(), 1) != "/") return std::nullopt;
  return std::string(name);
}

// Folder below src/ -> floor, from the README: each line of the code block
// under "## Layout" is a floor, the ground first; every `src/NAME` on a line
// belongs to that floor.
std::map<std::string, int> readme_floors(const std::string& readme) {
  std::map<std::string, int> floors;
  const auto layout = readme.find("\n## Layout");
  if (layout == std::string::npos) return floors;
  const auto open = readme.find("```\n", layout);
  const auto close = readme.find("```", open + 4);
  if (open == std::string::npos || close == std::string::npos) return floors;
  std::istringstream lines(readme.substr(open + 4, close - open - 4));
  std::string line;
  int floor = 0;
  while (std::getline(lines, line)) {
    const std::vector<std::string> names = src_folders(line);
    for (const std::string& name : names) floors.emplace(name, floor);
    if (!names.empty()) ++floor;
  }
  return floors;
}

// Every include of `path` that comes from a higher floor, one line each.
std::string uphill_includes(const fs::path& path, const std::map<std::string, int>& floors, int own_floor) {
  std::string found;
  std::istringstream lines(read_text(path));
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const auto folder = included_folder(line);
    if (!folder) continue;
    const auto floor = floors.find(*folder);
    if (floor != floors.end() && floor->second > own_floor) {
      found += fs::relative(path, kSource).string() + ":" + std::to_string(number) + ": " + line + "\n";
    }
  }
  return found;
}

TEST(LayoutTest, NoFileIncludesFromAHigherFloor) {
  const auto floors = readme_floors(read_text(kSource / "README.md"));
  ASSERT_GE(floors.size(), 8u) << "the README's Layout list was not found";
  std::string uphill;
  for (const auto& folder : fs::directory_iterator(kSource / "src")) {
    if (!folder.is_directory()) continue;
    const auto own = floors.find(folder.path().filename().string());
    ASSERT_NE(own, floors.end()) << folder.path() << " is not in the README's Layout list";
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".cc" || ext == ".in")) {
        uphill += uphill_includes(entry.path(), floors, own->second);
      }
    }
  }
  EXPECT_EQ(uphill, "") << "includes from a higher floor (README, Layout)";
}

TEST(LayoutTest, ReadmeFloorsAreReadInOrder) {
  const auto floors =
      readme_floors("x\n## Layout\n\n```\nsrc/base  a\nsrc/scan  b;  src/cli: c\nweb  d\nsrc/main\n```\n");
  EXPECT_EQ(floors, (std::map<std::string, int>{{"base", 0}, {"scan", 1}, {"cli", 1}, {"main", 2}}));
  const std::map<std::string, int> two{{"base", 0}, {"scan", 1}};
  const fs::path dir = fs::temp_directory_path() / ("layout_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "x.cc") << "#include \"scan/scan.h\"\n#include <vector>\n#include \"base/ascii.h\"\n";
  EXPECT_NE(uphill_includes(dir / "x.cc", two, 0), "") << "base including scan is uphill";
  EXPECT_EQ(uphill_includes(dir / "x.cc", two, 1), "");
  std::ofstream(dir / "y.cc") << "  #  include \"scan/a.h\"\n#include\"scan/b.h\"\n#include <scan/c.h>\n";
  const std::string blanks = uphill_includes(dir / "y.cc", two, 0);
  EXPECT_TRUE(blanks.ends_with("y.cc:1:   #  include \"scan/a.h\"\n")) << blanks;
  EXPECT_EQ(blanks.find("y.cc:2:"), std::string::npos) << blanks;
  fs::remove_all(dir);
}

// A name in backquotes that looks like a source file (NAME.h, .cc, .mm, .txt,
// .in) or a path below src/.
bool looks_like_a_file(std::string_view name) {
  if (name.starts_with("src/") && name.size() > 4) return true;
  for (const std::string_view ext : {".h", ".cc", ".mm", ".txt", ".in"}) {
    if (name.size() > ext.size() && name.ends_with(ext)) return true;
  }
  return false;
}

// Every file `text` names in backquotes, but those followed by " (to write)".
std::vector<std::string> files_named_in(std::string_view text) {
  constexpr std::string_view kFileChars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./-";
  std::vector<std::string> names;
  for (std::size_t open = text.find('`'); open != std::string_view::npos; open = text.find('`', open + 1)) {
    const std::size_t close = text.find('`', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view name = text.substr(open + 1, close - open - 1);
    if (name.find_first_not_of(kFileChars) != std::string_view::npos || !looks_like_a_file(name)) continue;
    if (!text.substr(close + 1).starts_with(" (to write)")) names.emplace_back(name);
    open = close;
  }
  return names;
}

// Paths the macOS notes name: every `src/...` path exists, and so does every
// file named bare (somewhere below src/) unless the notes say "(to write)".
TEST(LayoutTest, MacosNotesNameOnlyFilesThatExist) {
  EXPECT_EQ(files_named_in("`a.cc`, `b.h` (to write), `not a file`, `src/x` and `.h` ``` `c.mm`"),
            (std::vector<std::string>{"a.cc", "src/x", "c.mm"}));
  const std::string doc = read_text(kSource / "docs/macos.md");
  ASSERT_FALSE(doc.empty());
  std::map<std::string, bool> bare_names;
  for (const auto& entry : fs::recursive_directory_iterator(kSource / "src")) {
    bare_names[entry.path().filename().string()] = true;
  }
  std::string missing;
  for (const std::string& name : files_named_in(doc)) {
    const bool exists =
        name.find('/') != std::string::npos ? fs::exists(kSource / name) : bare_names.contains(name);
    if (!exists) missing += name + "\n";
  }
  EXPECT_EQ(missing, "") << "docs/macos.md names files that do not exist";
}

}  // namespace
}  // namespace vardlune_lite
