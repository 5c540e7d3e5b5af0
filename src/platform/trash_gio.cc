#include "platform/trash_gio.h"

#include <errno.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "cleanup/trash_failure.h"
#include "cleanup/trash_mover.h"
#include "platform/os_error.h"

namespace vardlune_lite {
namespace {

// Walk flags: never follow a link, need no read permission on the folders.
constexpr int kWalkFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  ScopedFd(ScopedFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ScopedFd& operator=(ScopedFd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens the folder that holds the canonical path `path` one component at a
// time from "/", refusing any link on the way (ELOOP or ENOTDIR), and sets
// `leaf` to the item's own name.
std::expected<ScopedFd, int> open_parent(std::string_view path, std::string& leaf) {
  ScopedFd dir(::open("/", kWalkFlags));
  if (dir.get() < 0) return std::unexpected(errno);
  const auto last_slash = path.rfind('/');
  std::string_view folders = path.substr(0, last_slash);
  leaf = std::string(path.substr(last_slash + 1));
  while (!folders.empty()) {
    folders.remove_prefix(1);  // the '/' before each name
    const auto end = folders.find('/');
    const std::string name(folders.substr(0, end));
    folders = end == std::string_view::npos ? std::string_view() : folders.substr(end);
    ScopedFd next(::openat(dir.get(), name.c_str(), kWalkFlags));
    if (next.get() < 0) return std::unexpected(errno);
    dir = std::move(next);
  }
  return dir;
}

// The item as seen through its parent folder right before the hand-over.
std::expected<void, std::string> check_through_parent(const ApprovedItem& item) {
  std::string leaf;
  auto parent = open_parent(item.path, leaf);
  if (!parent) {
    if (parent.error() == ELOOP || parent.error() == ENOTDIR)
      return std::unexpected(std::string(kPathNowLinked));
    return std::unexpected("path is not available: " + os_error_text(parent.error()));
  }
  struct stat st {};
  if (::fstatat(parent->get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::unexpected("path is not available: " + os_error_text(errno));
  }
  if (!is_same_item(item, st)) return std::unexpected(std::string(kPathNowOtherItem));
  return {};
}

// Stateless: one instance may serve several threads at once.
class GioTrashMover final : public TrashMover {
 public:
  std::expected<void, std::string> move_to_trash(const ApprovedItem& item) override {
    if (auto unchanged = recheck_approved_item(item); !unchanged) return unchanged;
    if (auto unchanged = check_through_parent(item); !unchanged) return unchanged;
    // GIO takes a path, not a folder descriptor, and resolves it again: a
    // folder on the way swapped for a link after the check above would be
    // followed.  Only the microseconds between the check and GIO's own lstat
    // and rename remain open; GIO renames (never copies and deletes), so a
    // lost race moves the wrong item into the Trash but loses nothing.
    GFile* file = g_file_new_for_path(item.path.c_str());
    GError* error = nullptr;
    const gboolean trashed = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (!trashed) {
      std::string failure =
          trash_failure_library("Gio", g_quark_to_string(error->domain), error->code, error->message);
      g_error_free(error);
      return std::unexpected(std::move(failure));
    }
    return check_moved_away(item);
  }
};

}  // namespace

std::string gio_home_dir() { return g_get_home_dir(); }

std::string gio_home_trash_dir() {
  gchar* dir = g_build_filename(g_get_user_data_dir(), "Trash", nullptr);
  std::string out(dir);
  g_free(dir);
  return out;
}

std::unique_ptr<TrashMover> make_gio_trash_mover() { return std::make_unique<GioTrashMover>(); }

}  // namespace vardlune_lite
