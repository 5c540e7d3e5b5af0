// The freedesktop.org Trash, done on descriptors: the item is renamed out of
// the folder the move job holds open, into a Trash folder opened without
// following links, after its whole put-back record (.trashinfo) has claimed
// a free name without replacing anything.  No path string of the item is
// resolved to act on it; only the record's text is worked out from one.
//
// Which Trash: the home Trash ($XDG_DATA_HOME/Trash, by default
// ~/.local/share/Trash) for items on its device; for items on another device
// the top-directory Trash of that device's volume ($topdir/.Trash/$uid when
// .Trash is a real folder with the sticky bit, else $topdir/.Trash-$uid),
// used only when it and its files/ and info/ are the user's own folders.
// Items are only ever renamed, never copied and deleted.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "cleanup/folder_listing.h"
#include "cleanup/held_folder.h"
#include "cleanup/trash_failure.h"
#include "cleanup/trash_mover.h"
#include "platform/trash_folder_ops.h"

namespace vardlune_lite {
namespace {

constexpr std::string_view kRecordSuffix = ".trashinfo";
constexpr std::size_t kMaxNameBytes = 255;
constexpr int kMaxNameTries = 10000;
constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct TrashFolders {
  UniqueFd files;
  UniqueFd info;
  std::string original_path;  // what the record's Path= names, before encoding
};

// A URI path: unreserved characters and '/' as they are, every other byte
// as %XX.
std::string percent_encoded(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                       c == '/';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
  return out;
}

std::string local_deletion_date() {
  const time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  char text[32];
  const std::size_t n = ::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return std::string(text, n);
}

// The n-th name tried for `leaf` (the leaf itself, then "leaf.2", ...), cut
// so that it and its record's name fit in one file name, never inside a
// UTF-8 character.
std::string candidate_name(std::string_view leaf, int n) {
  const std::string suffix = n == 1 ? std::string() : "." + std::to_string(n);
  std::size_t room = kMaxNameBytes - kRecordSuffix.size() - suffix.size();
  if (leaf.size() > room) {
    while (room > 0 && (static_cast<unsigned char>(leaf[room]) & 0xC0) == 0x80) --room;
    leaf = leaf.substr(0, room);
  }
  return std::string(leaf) + suffix;
}

// `name` in `dir` as a folder, created with mode 0700 when absent; a link
// there is refused, never followed.
std::expected<UniqueFd, int> open_or_make(int dir, const std::string& name) {
  if (::mkdirat(dir, name.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(errno);
  UniqueFd folder(::openat(dir, name.c_str(), kOpenFolder));
  if (!folder) return std::unexpected(errno);
  return folder;
}

std::expected<TrashFolders, std::string> files_and_info(int trash, std::string original_path) {
  auto files = open_or_make(trash, "files");
  if (!files)
    return std::unexpected(trash_failure_system("could not open the Trash's files folder", files.error()));
  auto info = open_or_make(trash, "info");
  if (!info)
    return std::unexpected(trash_failure_system("could not open the Trash's info folder", info.error()));
  return TrashFolders{std::move(*files), std::move(*info), std::move(original_path)};
}

dev_t device_of(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_dev : static_cast<dev_t>(-1);
}

// The device the home Trash is, or would be created, on: that of its nearest
// existing folder.
std::optional<dev_t> home_trash_device(std::filesystem::path trash) {
  for (;;) {
    struct stat st {};
    if (::stat(trash.c_str(), &st) == 0) return st.st_dev;
    if (!trash.has_relative_path()) return std::nullopt;
    trash = trash.parent_path();
  }
}

// The home Trash's folders, or nothing when the item is on another device.
std::expected<std::optional<TrashFolders>, std::string> home_trash(std::string_view home,
                                                                   const ApprovedItem& item) {
  const char* data_home = ::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
  const std::filesystem::path data =
      data_home != nullptr && data_home[0] == '/' ? data_home : std::string(home) + "/.local/share";
  const std::filesystem::path trash_path = data / "Trash";
  if (home_trash_device(trash_path) != item.device) return std::nullopt;

  std::error_code ignored;
  std::filesystem::create_directories(data, ignored);
  if (::mkdir(trash_path.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(trash_failure_system("could not create the home Trash", errno));
  UniqueFd trash(::open(trash_path.c_str(), kOpenFolder));
  if (!trash) return std::unexpected(trash_failure_system("could not open the home Trash", errno));
  auto folders = files_and_info(trash.get(), item.path);
  if (!folders) return std::unexpected(std::move(folders.error()));
  // A Trash that is itself a mount point cannot take the item by a rename.
  if (device_of(folders->files.get()) != item.device) return std::nullopt;
  return std::optional<TrashFolders>(std::move(*folders));
}

bool is_own_folder(int fd, uid_t uid) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
}

// The Trash folder `name` in `dir` with its files/ and info/, all made when
// absent, or nothing unless each is a real folder of `uid`'s own on the
// item's device: a link, a file or another account's folder there is passed
// over, never followed or repaired.
std::optional<TrashFolders> own_trash(int dir, const std::string& name, uid_t uid, dev_t device,
                                      const std::string& original_path) {
  auto trash = open_or_make(dir, name);
  if (!trash || !is_own_folder(trash->get(), uid)) return std::nullopt;
  auto files = open_or_make(trash->get(), "files");
  auto info = open_or_make(trash->get(), "info");
  if (!files || !info || !is_own_folder(files->get(), uid) || !is_own_folder(info->get(), uid) ||
      device_of(files->get()) != device || device_of(info->get()) != device) {
    return std::nullopt;
  }
  return TrashFolders{std::move(*files), std::move(*info), original_path};
}

// $topdir/.Trash/$uid when .Trash is a real folder with the sticky bit (a
// link or a folder without the bit is never used) and that Trash passes
// own_trash, else $topdir/.Trash-$uid when it does.
std::optional<TrashFolders> volume_trash(int top, uid_t uid, dev_t device, const std::string& original_path) {
  const std::string uid_text = std::to_string(uid);
  struct stat st {};
  if (::fstatat(top, ".Trash", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
      (st.st_mode & S_ISVTX)) {
    UniqueFd shared(::openat(top, ".Trash", kOpenFolder));
    struct stat opened {};
    // The checks hold for the folder that was opened, not only for the name.
    if (shared && ::fstat(shared.get(), &opened) == 0 && opened.st_ino == st.st_ino &&
        (opened.st_mode & S_ISVTX)) {
      if (auto mine = own_trash(shared.get(), uid_text, uid, device, original_path)) return mine;
    }
  }
  return own_trash(top, ".Trash-" + uid_text, uid, device, original_path);
}

// Path= in a top-directory Trash is relative to the top folder.  When no
// folder on the way is the top folder any more, the path stays absolute,
// which Trash clients read as well.
std::string path_below_top(int top, const std::string& path) {
  const auto end = prefix_naming(top, path);
  return end ? path.substr(*end + 1) : path;
}

std::expected<TrashFolders, std::string> top_directory_trash(const TrashHandOver& hand_over) {
  const std::string no_trash = trash_failure_unknown(
      "the item is on another device than the home Trash, and that device has no Trash "
      "folder that can be used; nothing was moved");
  auto top = volume_top(hand_over.parent);
  if (!top) return std::unexpected(no_trash);
  auto folders = volume_trash(top->get(), ::getuid(), hand_over.item.device,
                              path_below_top(top->get(), hand_over.item.path));
  if (!folders) return std::unexpected(no_trash);
  return std::move(*folders);
}

// 0, or the errno of the failed write.
int write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// A name in info/ for a record being written: hidden, and not ending in
// ".trashinfo", so that no Trash client takes it for a record.
std::string temp_record_name() {
  static std::atomic<unsigned> counter{0};
  return ".record-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + "-" +
         std::to_string(::time(nullptr)) + ".part";
}

// The process id in a temp record's name, when `name` is exactly such a
// name: ".record-<pid>-<count>-<time>.part".
std::optional<pid_t> temp_record_owner(std::string_view name) {
  constexpr std::string_view kPrefix = ".record-", kSuffix = ".part";
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
  name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  long long pid = 0;
  int numbers = 0;
  for (std::size_t start = 0; start <= name.size(); ++numbers) {
    const std::size_t end = std::min(name.find('-', start), name.size());
    const std::string_view digits = name.substr(start, end - start);
    if (digits.empty() || digits.size() > 18 ||
        !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    if (numbers == 0) pid = std::stoll(std::string(digits));
    start = end + 1;
  }
  if (numbers != 3 || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// Removes the temp records that moves of this program left in `info` when
// they were killed part-way: regular files of the user's own whose name is a
// temp record's and names a process that no longer exists.  A live writer's
// record is never touched; a process id from another pid namespace that
// looks dead here can at worst make that writer's move fail before its item
// moved.
void remove_stale_temp_records(int info) {
  // Names first: the metadata of the few that look like temp records only.
  const auto listing = list_folder(info, Identities::FromListing);
  if (!listing) return;
  for (const ListedEntry& entry : *listing) {
    const auto owner = temp_record_owner(entry.name);
    if (!owner || *owner == ::getpid()) continue;
    struct stat st {};
    if (::fstatat(info, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::getuid())
      continue;
    if (::kill(*owner, 0) != 0 && errno == ESRCH) ::unlinkat(info, entry.name.c_str(), 0);
  }
}

std::expected<void, int> write_record_by_temp_name(int info, const std::string& name, std::string_view text,
                                                   bool& swept) {
  // Only this route leaves named temp files behind a kill; the first of its
  // writes in each move clears what earlier, killed moves left.
  if (!swept) {
    remove_stale_temp_records(info);
    swept = true;
  }
  std::string temp;
  UniqueFd fd;
  while (!fd) {
    temp = temp_record_name();
    fd = UniqueFd(::openat(info, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd && errno != EEXIST) return std::unexpected(errno);
  }
  int error = write_all(fd.get(), text);
  fd.reset();
  if (error == 0) {
    if (const auto renamed = rename_no_replace(info, temp.c_str(), info, name.c_str()); !renamed)
      error = renamed.error();
  }
  if (error != 0) {
    ::unlinkat(info, temp.c_str(), 0);
    return std::unexpected(error);
  }
  return {};
}

// Writes the record `name` in `info` whole and only then gives it its name,
// without replacing anything (EEXIST: the name is taken).  A process killed
// part-way leaves either the whole record or none: at worst an unnamed file,
// which the system drops, or a temp file that no client reads as a record.
std::expected<void, int> write_record(int info, const std::string& name, std::string_view text, bool& swept) {
  if (auto unnamed = open_unnamed_file(info); unnamed) {
    if (const int error = write_all(unnamed->get(), text); error != 0) return std::unexpected(error);
    const auto named = name_unnamed_file(unnamed->get(), info, name.c_str());
    if (named) return {};
    if (named.error() == EEXIST) return std::unexpected(EEXIST);
    // Not nameable here (no /proc, say): the temp name below still works.
  }
  return write_record_by_temp_name(info, name, text, swept);
}

// Claims a free name by writing its record (the record, not the item, is
// what makes a name taken), then renames the item under that name without
// replacing anything.  A name whose item slot is taken anyway (an item left
// without a record) is given up and the next one tried.
std::expected<TrashLanding, std::string> place(const TrashHandOver& hand_over, TrashFolders folders) {
  const std::string record = "[Trash Info]\nPath=" + percent_encoded(folders.original_path) +
                             "\nDeletionDate=" + local_deletion_date() + "\n";
  const std::string leaf(hand_over.leaf);
  bool swept = false;
  for (int n = 1; n <= kMaxNameTries; ++n) {
    const std::string name = candidate_name(leaf, n);
    const std::string record_name = name + std::string(kRecordSuffix);
    if (const auto written = write_record(folders.info.get(), record_name, record, swept); !written) {
      if (written.error() == EEXIST) continue;
      return std::unexpected(trash_failure_system("could not write the put-back record", written.error()));
    }
    const auto renamed = rename_no_replace(hand_over.parent, leaf.c_str(), folders.files.get(), name.c_str());
    if (renamed)
      return TrashLanding{std::move(folders.files), name, std::move(folders.info), record_name, {}, {}};
    const int rename_error = renamed.error();
    ::unlinkat(folders.info.get(), record_name.c_str(), 0);
    if (rename_error != EEXIST)
      return std::unexpected(trash_failure_system("could not move the item into the Trash", rename_error));
  }
  return std::unexpected(trash_failure_unknown("no free name in the Trash"));
}

// Stateless: one instance may serve several threads at once.
class FreedesktopTrashMover final : public TrashMover {
 public:
  std::expected<TrashLanding, std::string> move_to_trash(const TrashHandOver& hand_over) override {
    auto home = home_trash(hand_over.home, hand_over.item);
    if (!home) return std::unexpected(std::move(home.error()));
    if (*home) return place(hand_over, std::move(**home));
    auto volume = top_directory_trash(hand_over);
    if (!volume) return std::unexpected(std::move(volume.error()));
    return place(hand_over, std::move(*volume));
  }
};

}  // namespace

std::unique_ptr<TrashMover> make_freedesktop_trash_mover() {
  return std::make_unique<FreedesktopTrashMover>();
}

}  // namespace vardlune_lite
