/*
 * Fills a synthetic home folder by splitting an entry budget into per mille shares and handing
 * each area's share to a TreeFiller that writes through one TreeWriter. make_home_tree accepts a
 * new or empty root, lets HomeBuilder::build visit the areas in turn, then reads the writer's
 * error and figures. Builder and filler draw from the same random stream, so reordering, adding or
 * dropping a draw changes what follows for a given seed. The realistic profile sets aside part of
 * the total and spends it inside measured folders.
 */
#include "home_tree.h"

#include <dirent.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>

#include "base/os_error.h"
#include "home_vocab.h"
#include "rng.h"
#include "tree_filler.h"

namespace vardlune_lite {
namespace {

using namespace vocab;

// Per mille of the walked budget for each area.  The skipped share stays
// small so that tools which read everything (find, du) and the scan, which
// leaves those folders out, do nearly the same work.
constexpr std::uint64_t kDeveloperShare = 300, kDocumentsShare = 230, kPicturesShare = 120,
                        kDownloadsShare = 105, kMusicShare = 80, kDesktopShare = 30, kMoviesShare = 5,
                        kLibraryShare = 80, kHiddenShare = 35, kSkippedShare = 15;
// Per mille of the whole budget that goes below measured folders ("realistic").
constexpr std::uint64_t kMeasuredShare = 450;
// Per mille of the measured budget for each kind of measured folder.
constexpr std::uint64_t kProjectMeasured = 650, kLibraryMeasured = 200, kToolMeasured = 120;

struct MeasuredFolder {
  std::string_view name;
  // Percent of what the project's measured budget has left after .git; project() multiplies it by
  // 10 to get per mille. The weights of a language with measured folders add up to 100.
  std::uint64_t weight = 0;
  const FolderStyle* style = nullptr;  // null: npm packages
};

struct Language {
  std::string_view top_files[3];
  // Five slots for at most four names, so the last one stays empty and ends the list.
  std::string_view source_root[5];  // folders from the project to its code, empty-terminated
  // Shapes both the source tree and the project's tests folder.
  const FolderStyle* code;
  MeasuredFolder measured[2];
};

// Indexed by a random draw, so adding or moving a row changes the trees that existing seeds give.
// Unfilled measured slots keep an empty name, which project() skips; Go has no measured folder
// apart from .git.
const Language kLanguages[] = {
    {{"package.json", "tsconfig.json", "package-lock.json"},
     {"src"},
     &kTsCode,
     {{"node_modules", 85, nullptr}, {"dist", 15, &kObjects}}},
    {{"package.json", "next.config.js", "pnpm-lock.yaml"},
     {"app"},
     &kTsCode,
     {{"node_modules", 80, nullptr}, {".next", 20, &kObjects}}},
    {{"Cargo.toml", "Cargo.lock", "rustfmt.toml"}, {"src"}, &kRustCode, {{"target", 100, &kObjects}}},
    {{"pyproject.toml", "requirements.txt", "setup.cfg"},
     {"src", "app"},
     &kPythonCode,
     {{".venv", 100, &kPythonCode}}},
    {{"CMakeLists.txt", ".clang-format", "conanfile.txt"}, {"src"}, &kCppCode, {{"build", 100, &kObjects}}},
    {{"go.mod", "go.sum", "Makefile"}, {"internal"}, &kGoCode, {}},
    {{"pom.xml", "build.gradle.kts", "settings.gradle.kts"},
     {"src", "main", "java", "com"},
     &kJavaCode,
     {{"target", 100, &kJars}}},
};

// Multiplies before dividing so that small totals keep their share, and rounds down: share(999, 5)
// is 4. The product must fit in 64 bits, which holds for totals up to about 1.8e16.
std::uint64_t share(std::uint64_t total, std::uint64_t per_mille) { return total * per_mille / 1000; }

// Fills a home folder.  Every area gets a share of the entry budget and
// makes that many entries (fewer only where a fixed layout is cut short), so
// the areas add up to about the requested count.
class HomeBuilder {
 public:
  HomeBuilder(TreeWriter& writer, std::uint64_t seed, bool realistic)
      : f_(writer, seed), rng_(f_.rng()), realistic_(realistic) {}

  void build(std::uint64_t entries);

 private:
  TreeDir dir(const TreeDir& parent, std::string_view name) { return f_.dir(parent, name); }
  void file(const TreeDir& parent, std::string_view name, std::uint64_t size) { f_.file(parent, name, size); }
  // Links bypass the filler's own file and folder calls, so the name is passed through unique()
  // here.
  void link(const TreeDir& parent, std::string_view name, std::string_view target) {
    f_.writer().link(parent, f_.unique(parent, name), target);
  }
  void fill_in(const TreeDir& parent, std::string_view name, std::uint64_t budget, const FolderStyle& style) {
    f_.fill_in(parent, name, budget, style);
  }

  void home_files(const TreeDir& home);
  void developer(const TreeDir& home, std::uint64_t walk, std::uint64_t measured);
  void project(const TreeDir& parent, const Language& language, std::uint64_t walk, std::uint64_t measured);
  void git_folder(const TreeDir& project, std::uint64_t budget);
  void node_modules(const TreeDir& parent, std::string_view name, std::uint64_t budget);
  void library(const TreeDir& home, std::uint64_t walk, std::uint64_t skipped, std::uint64_t measured);
  void hidden(const TreeDir& home, std::uint64_t walk, std::uint64_t skipped, std::uint64_t measured);

  // Must stay declared before rng_, which is bound to the generator inside it during construction.
  TreeFiller f_;
  Rng& rng_;
  const bool realistic_;
};

// These 16 entries (12 dotfiles, one link, three folders) are charged to no share and come on top
// of the requested count.
void HomeBuilder::home_files(const TreeDir& home) {
  for (const std::string_view name : kDotfiles) file(home, name, rng_.log_between(16, 256 * kKiB));
  link(home, ".vimrc", "Documents/dotfiles/vimrc");
  const TreeDir public_dir = dir(home, "Public");
  dir(public_dir, "Drop Box");
  dir(home, "Applications");
}

void HomeBuilder::build(std::uint64_t entries) {
  // With 200000 entries the realistic profile sets aside 90000 here and leaves 110000 to walk; the
  // walk profile leaves all 200000. A measured budget of 0 is also what tells the area methods to
  // stop early.
  const std::uint64_t measured = realistic_ ? share(entries, kMeasuredShare) : 0;
  const std::uint64_t walk = entries - measured;
  const TreeDir home = f_.writer().root();
  home_files(home);
  developer(home, share(walk, kDeveloperShare), share(measured, kProjectMeasured));
  fill_in(home, "Documents", share(walk, kDocumentsShare), kDocuments);
  // The handles of Pictures and Music are kept because the realistic profile later adds a library
  // inside each.
  const TreeDir pictures = dir(home, "Pictures");
  f_.fill(pictures, share(walk, kPicturesShare), kPictures);
  fill_in(home, "Downloads", share(walk, kDownloadsShare), kDownloads);
  const TreeDir music = dir(home, "Music");
  f_.fill(music, share(walk, kMusicShare), kMusic);
  fill_in(home, "Desktop", share(walk, kDesktopShare), kDesktop);
  fill_in(home, "Movies", share(walk, kMoviesShare), kMovies);
  // Library and the hidden folders each get half of the skipped share: for 200000 walked entries,
  // 1500 each.
  library(home, share(walk, kLibraryShare), share(walk, kSkippedShare) / 2,
          share(measured, kLibraryMeasured));
  hidden(home, share(walk, kHiddenShare), share(walk, kSkippedShare) / 2, share(measured, kToolMeasured));
  if (!realistic_) return;
  // Whatever the other measured shares left: the photo and music libraries.
  const std::uint64_t rest = share(measured, 1000 - kProjectMeasured - kLibraryMeasured - kToolMeasured);
  // The rest is 30 per mille of the measured budget, so 90000 gives 2700, or 1350 for each
  // library. Subtracting the first half below gives an odd entry to the music library.
  fill_in(pictures, "Photos Library.photoslibrary", rest / 2, kCacheData);
  fill_in(dir(music, "Music"), "Music Library.musiclibrary", rest - rest / 2, kCacheData);
}

void HomeBuilder::developer(const TreeDir& home, std::uint64_t walk, std::uint64_t measured) {
  // Without this return, the subtraction for the Developer folder itself would wrap around at
  // zero.
  if (walk == 0) return;
  const TreeDir developer_dir = dir(home, "Developer");
  std::uint64_t left = walk - 1;
  // Half the projects sit in Developer/<host>/<owner>/, made on first use.
  std::map<std::string, TreeDir> owners;
  while (left > 0) {
    TreeDir parent = developer_dir;
    // The draw comes before the size test, so each round uses it whatever is left. The test keeps
    // plenty for the project after up to two entries go to new host and owner folders.
    if (rng_.chance(500) && left > 400) {
      const std::string_view host = rng_.pick(Words(kHosts));
      const std::string_view owner = rng_.pick(Words(kOwners));
      // Hosts and host/owner pairs share one map; the slash in the longer key keeps the two kinds
      // apart.
      auto host_it = owners.find(std::string(host));
      if (host_it == owners.end()) {
        host_it = owners.emplace(std::string(host), dir(developer_dir, host)).first;
        --left;
      }
      const std::string key = fmt::format("{}/{}", host, owner);
      auto owner_it = owners.find(key);
      if (owner_it == owners.end()) {
        owner_it = owners.emplace(key, dir(host_it->second, owner)).first;
        --left;
      }
      parent = owner_it->second;
    }
    std::uint64_t size = std::min(left, rng_.log_between(150, 6000));
    // Joins a remainder too small for a project of its own to this one: with 1000 left and 900
    // drawn, the last 100 are added and the size becomes 1000.
    if (left - size < 150) size = left;
    if (size == 0) break;
    // Each project gets measured entries in proportion to its size. With 33000 walked and 58500
    // measured, a project of 1000 gets 1772. Rounding down keeps the sum within the measured
    // budget.
    project(parent, kLanguages[rng_.below(std::size(kLanguages))], size, measured * size / walk);
    left -= size;
  }
}

void HomeBuilder::project(const TreeDir& parent, const Language& language, std::uint64_t walk,
                          std::uint64_t measured) {
  const TreeDir root = dir(parent, rng_.pick(Words(kProjectNames)));
  // The project folder costs one entry, so walk must be at least 1.
  std::uint64_t left = walk - 1;
  // Takes up to n entries from the project's budget and says how many.
  auto take = [&left](std::uint64_t n) {
    n = std::min(left, n);
    left -= n;
    return n;
  };
  for (const std::string_view name : {"README.md", "LICENSE", ".gitignore", ".editorconfig"}) {
    if (take(1) == 1) file(root, name, rng_.log_between(20, 20 * kKiB));
  }
  for (const std::string_view name : language.top_files) {
    if (take(1) == 1) file(root, name, rng_.log_between(100, 400 * kKiB));
  }
  // Having more than three left guarantees that take(3) covers both folders and the file in full.
  if (left > 3 && rng_.chance(600)) {
    take(3);
    file(dir(dir(root, ".github"), "workflows"), "ci.yml", rng_.log_between(300, 4 * kKiB));
  }
  // The budget is touched only when the draw succeeds, so a project without the link keeps that
  // entry.
  if (rng_.chance(300) && take(1) == 1) link(root, ".env", "../shared/dev.env");
  // Each share is taken from what is left at that point, so order matters: from 1000, docs takes
  // 60, tests takes 150 of the remaining 940, and 790 go to the source tree.
  fill_in(root, "docs", take(share(left, 60)), kProjectDocs);
  fill_in(root, "tests", take(share(left, 160)), *language.code);
  TreeDir code = root;
  for (const std::string_view name : language.source_root) {
    // Stops while an entry is still left, so the chain of source folders cannot use up the whole
    // budget and leave the code folder empty.
    if (name.empty() || left <= 1) break;
    take(1);
    code = dir(code, name);
  }
  f_.fill(code, left, *language.code);
  if (!realistic_ || measured == 0) return;
  // A quarter goes to .git. For 1772 measured entries that is 443, and of the other 1329 a
  // package.json project with node_modules at 85 and dist at 15 gets 1129 and 199.
  const std::uint64_t git = share(measured, 250);
  git_folder(root, git);
  const std::uint64_t rest = measured - git;
  for (const MeasuredFolder& folder : language.measured) {
    if (folder.name.empty()) continue;
    const std::uint64_t budget = share(rest, folder.weight * 10);
    if (folder.style == nullptr) {
      node_modules(root, folder.name, budget);
    } else {
      fill_in(root, folder.name, budget, *folder.style);
    }
  }
}

// Three zero-padded values give at least 48 digits, the most a caller may ask for. A two-digit
// name still uses three draws.
std::string hex_name(Rng& rng, std::size_t digits) {
  std::string text = fmt::format("{:016x}{:016x}{:016x}", rng.next(), rng.next(), rng.next());
  return text.substr(0, digits);
}

void HomeBuilder::git_folder(const TreeDir& project, std::uint64_t budget) {
  // Counts .git itself and all that is made up to the .idx file. Adding or removing an entry in
  // that layout means changing this number too.
  constexpr std::uint64_t kFixedEntries = 23;
  // A budget that can't pay for the whole layout makes no .git at all, which also keeps the later
  // subtraction from wrapping.
  if (budget <= kFixedEntries) return;
  const TreeDir git = dir(project, ".git");
  for (const std::string_view name : {"HEAD", "config", "description", "packed-refs", "COMMIT_EDITMSG"}) {
    file(git, name, rng_.log_between(20, 2 * kKiB));
  }
  file(git, "index", rng_.log_between(kKiB, 4 * kMiB));
  const TreeDir hooks = dir(git, "hooks");
  for (const std::string_view name : {"pre-commit.sample", "pre-push.sample", "commit-msg.sample"}) {
    file(hooks, name, rng_.log_between(400, 5 * kKiB));
  }
  file(dir(git, "info"), "exclude", 240);
  const TreeDir refs = dir(git, "refs");
  file(dir(refs, "heads"), "main", 41);
  dir(refs, "tags");
  const TreeDir logs = dir(git, "logs");
  file(logs, "HEAD", rng_.log_between(200, 200 * kKiB));
  const TreeDir objects = dir(git, "objects");
  const TreeDir pack = dir(objects, "pack");
  const std::string pack_name = "pack-" + hex_name(rng_, 40);
  file(pack, pack_name + ".pack", rng_.log_between(100 * kKiB, 2 * kGiB));
  file(pack, pack_name + ".idx", rng_.log_between(4 * kKiB, 40 * kMiB));
  std::uint64_t loose = budget - kFixedEntries;
  // About one folder for every eight entries, capped at 256, the number of two-digit hex names.
  // With 420 loose entries there are 52 folders, and the other 368 are files split among them.
  const std::uint64_t folders = std::clamp<std::uint64_t>(loose / 8, 1, 256);
  loose -= std::min(loose, folders);
  for (const std::uint64_t count : f_.split(loose, folders)) {
    const TreeDir fan = dir(objects, hex_name(rng_, 2));
    // The folder's 2 digits and these 38 add up to a 40-digit name.
    for (std::uint64_t i = 0; i < count; ++i) file(fan, hex_name(rng_, 38), rng_.log_between(60, 64 * kKiB));
  }
}

void HomeBuilder::node_modules(const TreeDir& parent, std::string_view name, std::uint64_t budget) {
  if (budget == 0) return;
  const TreeDir modules = dir(parent, name);
  std::uint64_t left = budget - 1;
  std::map<std::string, TreeDir> scopes;
  while (left > 0) {
    TreeDir owner = modules;
    // The threshold leaves at least ten entries for the package after a new scope folder is paid
    // for.
    if (rng_.chance(150) && left > 10) {
      const std::string scope(rng_.pick(Words(kPackageScopes)));
      auto it = scopes.find(scope);
      if (it == scopes.end()) {
        it = scopes.emplace(scope, dir(modules, scope)).first;
        --left;
      }
      owner = it->second;
    }
    const std::uint64_t size = std::min(left, rng_.log_between(5, 400));
    const TreeDir package = dir(owner, rng_.pick(Words(kPackageNames)));
    // One entry pays for the package folder. A package of 20 then gets its four standard files and
    // 15 entries for lib.
    std::uint64_t inner = size - 1;
    for (const std::string_view file_name : kPackageFiles) {
      if (inner == 0) break;
      file(package, file_name, rng_.log_between(60, 40 * kKiB));
      --inner;
    }
    fill_in(package, "lib", inner, kNodePackage);
    left -= size;
  }
}

// The walked shares add up to 990 per mille. The connecting folders and Docker.raw are made
// outside these shares.
void HomeBuilder::library(const TreeDir& home, std::uint64_t walk, std::uint64_t skipped,
                          std::uint64_t measured) {
  const TreeDir library_dir = dir(home, "Library");
  const TreeDir support = dir(library_dir, "Application Support");
  // Walked: the editors' and assistants' folders and Docker's container.
  fill_in(support, "Code", share(walk, 550), kAppData);
  fill_in(support, "Cursor", share(walk, 150), kAppData);
  fill_in(support, "Claude", share(walk, 100), kAppData);
  const TreeDir docker = dir(dir(dir(library_dir, "Containers"), "com.docker.docker"), "Data");
  const TreeDir vm = dir(dir(dir(docker, "vms"), "0"), "data");
  // A length of 64 GiB, yet it counts as one entry.
  file(vm, "Docker.raw", 64 * kGiB);
  fill_in(docker, "log", share(walk, 130), kAppData);
  fill_in(dir(library_dir, "Group Containers"), "group.com.docker", share(walk, 60), kAppData);
  // Left out by the scan's scope.
  fill_in(library_dir, "Preferences", share(skipped, 400), kPreferences);
  fill_in(support, "Google", share(skipped, 150), kAppData);
  fill_in(library_dir, "Mail", share(skipped, 150), kAppData);
  const TreeDir caches = dir(library_dir, "Caches");
  for (const std::string_view name : kRefusedCacheNames)
    fill_in(caches, name, share(skipped, 75), kCacheData);
  // Up to here Caches holds only refused names; the folders below are for the realistic profile.
  if (measured == 0) return;
  // Three quarters of the measured budget, split evenly: 18000 gives 13500, or 843 for each of the
  // 16 caches.
  const std::uint64_t per_cache = share(measured, 750) / std::size(kSafeCacheNames);
  for (const std::string_view name : kSafeCacheNames) fill_in(caches, name, per_cache, kCacheData);
  fill_in(library_dir, "Logs", share(measured, 100), kAppData);
  const TreeDir developer_dir = dir(library_dir, "Developer");
  fill_in(dir(developer_dir, "Xcode"), "DerivedData", share(measured, 100), kObjects);
  fill_in(developer_dir, "CoreSimulator", share(measured, 50), kAppData);
}

void HomeBuilder::hidden(const TreeDir& home, std::uint64_t walk, std::uint64_t skipped,
                         std::uint64_t measured) {
  std::map<std::string_view, TreeDir> tools;
  for (const std::string_view name : kToolFolders) {
    // The handles are kept so that measured caches can later go inside these same folders.
    const TreeDir tool = tools.emplace(name, dir(home, name)).first->second;
    const std::uint64_t first = rng_.below(std::size(kToolFiles));
    for (std::uint64_t i = rng_.between(1, 4); i > 0; --i) {
      // Walks the list from a random start and wraps, so one tool gets no name twice. With first
      // at 5 and three files, the indices are 1, 0 and 6.
      file(tool, kToolFiles[(first + i) % std::size(kToolFiles)], rng_.log_between(30, 16 * kKiB));
    }
  }
  const TreeDir gemini = dir(home, ".gemini");
  fill_in(gemini, "tmp", share(walk, 500), kAppData);
  const TreeDir profile = dir(dir(gemini, "antigravity-browser-profile"), "Default");
  f_.fill(profile, share(walk, 350), kAppData);
  for (const std::string_view name : kHiddenSkipped) {
    fill_in(home, name, skipped / std::size(kHiddenSkipped), kAppData);
  }
  const TreeDir cache = dir(home, ".cache");
  fill_in(cache, "pip", share(skipped, 100), kCacheData);
  if (measured == 0) return;
  // at() throws for an absent key, so .cargo and .gradle must stay in kToolFolders.
  fill_in(tools.at(".cargo"), "registry", share(measured, 300), kRustCode);
  fill_in(tools.at(".gradle"), "caches", share(measured, 150), kJars);
  fill_in(dir(home, ".m2"), "repository", share(measured, 150), kJars);
  fill_in(cache, "go-build", share(measured, 150), kCacheData);
  fill_in(dir(home, ".rustup"), "toolchains", share(measured, 100), kObjects);
  fill_in(dir(dir(home, ".bun"), "install"), "cache", share(measured, 50), kTsCode);
  fill_in(profile, "GPUCache", share(measured, 50), kCacheData);
  fill_in(dir(profile, "Cache"), "Cache_Data", share(measured, 50), kCacheData);
}

}  // namespace

// Matches the exact lower-case names; anything else gives nullopt for the caller to report.
std::optional<TreeProfile> parse_tree_profile(std::string_view name) {
  if (name == "walk") return TreeProfile::Walk;
  if (name == "realistic") return TreeProfile::Realistic;
  return std::nullopt;
}

std::expected<TreeStats, std::string> make_home_tree(const HomeTreeOptions& options) {
  // Creates the last path component only; a missing parent is returned as an error. Trying mkdir
  // first means only an existing path needs the emptiness check.
  if (::mkdir(options.root.c_str(), 0755) != 0) {
    if (errno != EEXIST) return std::unexpected(options.root + ": " + os_error_text(errno));
    // The handle closes on each way out of the block. An existing path that is not a folder fails
    // here.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(options.root.c_str()), ::closedir);
    if (!listing) return std::unexpected(options.root + ": " + os_error_text(errno));
    while (const dirent* entry = ::readdir(listing.get())) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") return std::unexpected(options.root + ": folder is not empty");
    }
  }
  TreeWriter writer(options.root);
  HomeBuilder(writer, options.seed, options.profile == TreeProfile::Realistic).build(options.entries);
  // build() returns nothing, so a write failure shows up only in the writer and has to be checked
  // before its figures are used.
  if (writer.error()) return std::unexpected(*writer.error());
  // The walk profile's word lists must never name a folder the scan measures.
  if (options.profile == TreeProfile::Walk && writer.stats().measured_dirs > 0) {
    return std::unexpected("walk profile made a folder the scan measures; fix home_vocab.h");
  }
  return writer.stats();
}

}  // namespace vardlune_lite
