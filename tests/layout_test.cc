// The source tree's own rules, held by checks: a file includes only from its
// own floor or below (the floors are the README's "Layout" list, read from
// the README itself), and docs/macos.md names only files that exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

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
  const std::regex folder(R"(src/([a-z_]+))");
  std::string line;
  int floor = 0;
  while (std::getline(lines, line)) {
    bool any = false;
    for (std::sregex_iterator it(line.begin(), line.end(), folder), end; it != end; ++it) {
      floors.emplace((*it)[1].str(), floor);
      any = true;
    }
    if (any) ++floor;
  }
  return floors;
}

// Every include of `path` that comes from a higher floor, one line each.
std::string uphill_includes(const fs::path& path, const std::map<std::string, int>& floors, int own_floor) {
  std::string found;
  std::istringstream lines(read_text(path));
  const std::regex include(R"(^\s*#\s*include\s+"([a-z_]+)/)");
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::smatch match;
    if (!std::regex_search(line, match, include)) continue;
    const auto floor = floors.find(match[1].str());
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
  fs::remove_all(dir);
}

// Paths the macOS notes name: every `src/...` path exists, and so does every
// file named bare (somewhere below src/) unless the notes say "(to write)".
TEST(LayoutTest, MacosNotesNameOnlyFilesThatExist) {
  const std::string doc = read_text(kSource / "docs/macos.md");
  ASSERT_FALSE(doc.empty());
  std::map<std::string, bool> bare_names;
  for (const auto& entry : fs::recursive_directory_iterator(kSource / "src")) {
    bare_names[entry.path().filename().string()] = true;
  }
  std::string missing;
  const std::regex named(R"(`([A-Za-z0-9_./-]+\.(?:h|cc|mm|txt|in)|src/[A-Za-z0-9_./-]+)`( \(to write\))?)");
  for (std::sregex_iterator it(doc.begin(), doc.end(), named), end; it != end; ++it) {
    const std::string name = (*it)[1].str();
    if ((*it)[2].matched) continue;
    const bool exists =
        name.find('/') != std::string::npos ? fs::exists(kSource / name) : bare_names.contains(name);
    if (!exists) missing += name + "\n";
  }
  EXPECT_EQ(missing, "") << "docs/macos.md names files that do not exist";
}

}  // namespace
}  // namespace vardlune_lite
