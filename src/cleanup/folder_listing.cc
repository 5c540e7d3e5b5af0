/*
 * Reads an open folder into pairs of name and identity, then compares or indexes such listings
 * through hash maps. Two listings given to arrivals need the same Identities mode, since
 * FromListing leaves the device at 0 and Stat fills it in. The pointers arrivals returns point
 * into its second argument, which must outlive them unchanged.
 */
#include "cleanup/folder_listing.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string_view>

namespace vardlune_lite {

std::size_t EntryIdentityHash::operator()(const EntryIdentity& id) const noexcept {
  // The type is left out of the hash; identities that differ only there collide and operator==
  // tells them apart.
  const std::size_t h = std::hash<unsigned long long>{}(static_cast<unsigned long long>(id.inode));
  return h ^ (std::hash<unsigned long long>{}(static_cast<unsigned long long>(id.device)) +
              0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

std::optional<EntryIdentity> identity_of(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return EntryIdentity{st.st_dev, st.st_ino, static_cast<mode_t>(st.st_mode & S_IFMT)};
}

std::expected<FolderListing, int> list_folder(int folder, Identities how) {
  // Opening "." gives a descriptor with its own read position, so the caller's is neither advanced
  // nor closed, and an O_PATH descriptor, which cannot be read itself, works too.
  const int listing_fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return std::unexpected(errno);
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    const int error = errno;
    ::close(listing_fd);
    return std::unexpected(error);
  }
  FolderListing out;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") {
    } else if (how == Identities::FromListing) {
      out.push_back(
          ListedEntry{std::string(name), {0, entry->d_ino, static_cast<mode_t>(DTTOIF(entry->d_type))}});
    } else if (auto id = identity_of(::dirfd(listing), std::string(name))) {
      out.push_back(ListedEntry{std::string(name), *id});
    }
    // readdir returns null both at the end and on failure, and only errno tells which. A failed
    // identity_of may have set it, so it is cleared before the next call.
    errno = 0;
  }
  const int error = errno;
  ::closedir(listing);
  if (error != 0) return std::unexpected(error);
  return out;
}

std::vector<const ListedEntry*> arrivals(const FolderListing& before, const FolderListing& after) {
  std::unordered_map<std::string_view, EntryIdentity> known;
  known.reserve(before.size());
  for (const ListedEntry& entry : before) known.emplace(entry.name, entry.id);
  std::vector<const ListedEntry*> out;
  for (const ListedEntry& entry : after) {
    const auto old = known.find(entry.name);
    if (old == known.end() || !(old->second == entry.id)) out.push_back(&entry);
  }
  return out;
}

std::unordered_map<EntryIdentity, std::string, EntryIdentityHash> names_by_identity(
    const FolderListing& listing) {
  std::unordered_map<EntryIdentity, std::string, EntryIdentityHash> out;
  out.reserve(listing.size());
  // emplace keeps the first entry, so of two hard links to one file the name listed first stands.
  for (const ListedEntry& entry : listing) out.emplace(entry.id, entry.name);
  return out;
}

}  // namespace vardlune_lite
