// Fuzz target: validate_trash_path over a fixed temp tree.  Whatever path
// text comes in, an approval must name an item inside the home folder that
// the approval rules admit; this target only judges paths, it moves nothing.
//
// Input: the first byte picks how the rest is read (below the home folder,
// below the sacrificial folder beside it, or as given, relative to the home
// folder as the current directory).
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "cleanup/trash_validation.h"
#include "support/temp_tree.h"

namespace {

using vardlune_lite::testing::TempTree;

// Every item of the tree that the rules approve, below the home folder.
constexpr std::string_view kApprovable[] = {
    "Desktop/note.txt",
    "Desktop/sub/deep.txt",
    "Downloads/setup.dmg",
    "Downloads/folder/inner.txt",
    "Movies/clip.mov",
    "Library/Caches/com.example.app",
    "Library/Caches/COM.example.app",
    ".npm",
    ".cache/go-build",
    "Library/Developer/Xcode/DerivedData",
};

constexpr std::string_view kRefusals[] = {
    "path is not available: ",
    "home directory is not available: ",
    "path is outside the current user's home directory",
    "free cleanup only supports approved personal files and regenerable cache folders",
    "path is inside the package ",
};

struct Fixture {
  TempTree tree;
  std::string home;     // canonical
  std::string outside;  // canonical, beside the home folder
};

// Built on first use; the tree goes when the process exits normally.
const Fixture& fixture() {
  static Fixture fx;
  static const bool built = [] {
    TempTree& t = fx.tree;
    for (const char* file :
         {"home/Desktop/note.txt", "home/Desktop/sub/deep.txt", "home/Downloads/setup.dmg",
          "home/Downloads/folder/inner.txt", "home/Movies/clip.mov", "home/Documents/report.pdf",
          "home/Library/Caches/file.txt", "home/Downloads/\xff.bin", "outside/secret.txt",
          "home/Downloads/Tool.app/Contents/MacOS/tool", "home/Movies/Trip.FCPBundle/render.mov"}) {
      t.file(file);
    }
    for (const char* dir :
         {"home/Library/Caches/com.example.app", "home/Library/Caches/COM.example.app",
          "home/Library/Caches/com.apple.Safari", "home/Library/Caches/\xff", "home/.npm/_cacache",
          "home/.cache/go-build", "home/Library/Developer/Xcode/DerivedData",
          "home/library/Caches/com.example.app", "outside/Library/Caches/com.example.app"}) {
      t.dir(dir);
    }
    t.symlink("../Downloads/setup.dmg", "home/Desktop/in-link");
    t.symlink("../../outside/secret.txt", "home/Desktop/out-link");
    t.symlink("../../outside", "home/Downloads/out-dir");
    t.symlink("loop", "home/Desktop/loop");
    t.symlink("../.npm", "home/Desktop/npm");
    t.symlink("..", "home/Desktop/home");
    t.symlink("../home/Movies/clip.mov", "outside/into");
    t.symlink("../Downloads/\xff.bin", "home/Desktop/odd-link");
    char* home = ::realpath(t.path("home").c_str(), nullptr);
    char* outside = ::realpath(t.path("outside").c_str(), nullptr);
    fx.home = home;
    fx.outside = outside;
    ::free(home);
    ::free(outside);
    return ::chdir(fx.home.c_str()) == 0;
  }();
  if (!built) ::abort();
  return fx;
}

void require(bool ok, const char* what, std::string_view path) {
  if (ok) return;
  fprintf(stderr, "validate_trash_path_fuzz: %s for path of %zu bytes: ", what, path.size());
  for (const char c : path) fprintf(stderr, "\\x%02x", static_cast<unsigned char>(c));
  fprintf(stderr, "\n");
  ::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Fixture& fx = fixture();
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string path;
  switch (data[0] % 3) {
    case 0:
      path = fx.home + "/" + std::string(rest);
      break;
    case 1:
      path = fx.outside + "/" + std::string(rest);
      break;
    default:
      path = std::string(rest);
      break;
  }

  const auto item = vardlune_lite::approve_trash_path(fx.home, path);
  const auto plain = vardlune_lite::validate_trash_path(fx.home, path);
  require(item.has_value() == plain.has_value(), "approve and validate disagree", path);
  if (!item) {
    require(plain.error() == item.error(), "refusals differ", path);
    require(std::ranges::any_of(kRefusals, [&](std::string_view m) { return item.error().starts_with(m); }),
            "unknown refusal", path);
    return 0;
  }
  require(*plain == item->path, "approved paths differ", path);
  const std::string& approved = item->path;
  require(approved.starts_with(fx.home + "/"), "approval outside the home folder", path);
  const std::string_view below = std::string_view(approved).substr(fx.home.size() + 1);
  require(std::ranges::find(kApprovable, below) != std::end(kApprovable), "approval of an unapprovable item",
          path);

  struct stat st {};
  require(::lstat(approved.c_str(), &st) == 0, "approved item cannot be read", path);
  const bool personal =
      below.starts_with("Desktop/") || below.starts_with("Downloads/") || below.starts_with("Movies/");
  require(personal ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode), "approved item of the wrong type", path);
  require(st.st_ino == item->inode && st.st_dev == item->device && (st.st_mode & S_IFMT) == item->type,
          "identity not recorded", path);
  return 0;
}
