#include "cleanup/trash_validation.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <utility>

#include "base/locations.h"
#include "base/os_error.h"
#include "base/path_text.h"
#include "rules/cache_rules.h"

namespace vardlune_lite {
namespace {

constexpr std::string_view kPathUnavailable = "path is not available: ";
constexpr std::string_view kHomeUnavailable = "home directory is not available: ";
constexpr std::string_view kOutsideHome = "path is outside the current user's home directory";
constexpr std::string_view kNotApproved =
    "free cleanup only supports approved personal files and regenerable cache folders";

// The operating system's canonical form of `path`, or the errno of the
// failure.  A path holding a NUL byte cannot be handed to the system without
// naming a different file, so it fails as an invalid argument.
std::expected<std::string, int> resolve(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::unexpected(EINVAL);
  const std::string text(path);
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(text.c_str(), nullptr), &::free);
  if (!resolved) return std::unexpected(errno);
  return std::string(resolved.get());
}

// The text of `path` below `home` ("" for the home folder itself), or nothing
// when `path` is not inside `home` on whole components.  Both are canonical.
std::optional<std::string_view> below_home(std::string_view home, std::string_view path) {
  if (home == "/") return path.substr(1);
  if (!path.starts_with(home)) return std::nullopt;
  std::string_view rest = path.substr(home.size());
  if (rest.empty()) return rest;
  if (rest.front() != '/') return std::nullopt;
  return rest.substr(1);
}

std::string inside_package(std::string_view package) {
  return "path is inside the package " + std::string(package) +
         ", which macOS keeps as one item; free cleanup does not move files out of packages";
}

std::string unavailable(std::string_view prefix, int error_number) {
  return std::string(prefix) + os_error_text(error_number);
}

}  // namespace

std::expected<ApprovedItem, std::string> approve_trash_path(std::string_view home, std::string_view path) {
  const auto resolved = resolve(path);
  if (!resolved) return std::unexpected(unavailable(kPathUnavailable, resolved.error()));
  const auto resolved_home = resolve(home);
  if (!resolved_home) return std::unexpected(unavailable(kHomeUnavailable, resolved_home.error()));

  const auto rest = below_home(*resolved_home, *resolved);
  if (!rest) return std::unexpected(std::string(kOutsideHome));
  // A name that is not valid UTF-8 can be neither shown nor compared exactly,
  // so it is never approved, whatever its lossy text would match.
  if (rest->empty() || !is_valid_utf8(*rest)) return std::unexpected(std::string(kNotApproved));
  const Components names = relative_parts(*resolved_home, *resolved);

  // Resolution left no link in the path, so lstat sees the item itself.  A
  // failed lstat counts as neither a file nor a folder.
  struct stat st {};
  const bool have_type = ::lstat(resolved->c_str(), &st) == 0;
  const bool is_file = have_type && S_ISREG(st.st_mode);
  const bool is_dir = have_type && S_ISDIR(st.st_mode);

  const bool approved =
      (is_file && is_personal_file_root(names.front())) || (is_dir && is_approved_cache_folder(names));
  if (!approved) return std::unexpected(std::string(kNotApproved));
  if (const auto package = package_on_the_way(names)) return std::unexpected(inside_package(*package));
  return ApprovedItem{*resolved, st.st_dev, st.st_ino, static_cast<mode_t>(st.st_mode & S_IFMT)};
}

std::expected<std::string, std::string> validate_trash_path(std::string_view home, std::string_view path) {
  auto item = approve_trash_path(home, path);
  if (!item) return std::unexpected(std::move(item.error()));
  return std::move(item->path);
}

std::expected<HeldParent, std::string> recheck_approved_item(const ApprovedItem& item) {
  auto parent = hold_parent_folder(item.path);
  if (!parent) {
    if (parent.error() == ELOOP || parent.error() == ENOTDIR)
      return std::unexpected(std::string(kPathNowLinked));
    return std::unexpected(unavailable(kPathUnavailable, parent.error()));
  }
  struct stat st {};
  if (::fstatat(parent->folder.get(), parent->leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::unexpected(unavailable(kPathUnavailable, errno));
  }
  if (!is_same_item(item, st)) return std::unexpected(std::string(kPathNowOtherItem));
  return std::move(*parent);
}

bool is_same_item(const ApprovedItem& item, const struct stat& now) {
  return now.st_dev == item.device && now.st_ino == item.inode && (now.st_mode & S_IFMT) == item.type;
}

}  // namespace vardlune_lite
