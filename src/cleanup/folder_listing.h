// What a folder held open holds, each entry known by its identity: to tell
// what arrived in a Trash folder during a move, and whether an entry came
// from the folder an item was checked in.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vardlune_lite {

struct EntryIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  mode_t type = 0;  // the S_IFMT bits
  bool operator==(const EntryIdentity&) const = default;
};

struct EntryIdentityHash {
  std::size_t operator()(const EntryIdentity& id) const noexcept;
};

struct ListedEntry {
  std::string name;
  EntryIdentity id;
};
using FolderListing = std::vector<ListedEntry>;

// How an entry's identity is read: from its metadata (fstatat), or only
// from the listing itself (device 0, the listing's inode number and type),
// which is enough to compare two listings of one folder and costs no call
// per entry.
enum class Identities { Stat, FromListing };

// The entries of the folder `folder` (any descriptor of it, an O_PATH one
// included) without "." and "..", or the errno of the failure to list it.
// An entry that vanishes while it is being looked at is left out.
std::expected<FolderListing, int> list_folder(int folder, Identities how = Identities::Stat);

// The identity of `name` in `folder` from its metadata, without following
// a link; nothing when it cannot be read.
std::optional<EntryIdentity> identity_of(int folder, const std::string& name);

// The entries of `after` that `before` did not hold: a new name, or a known
// name that now names another item.  Linear in the two sizes, so a Trash of
// a few hundred thousand entries costs a few tens of milliseconds.
std::vector<const ListedEntry*> arrivals(const FolderListing& before, const FolderListing& after);

// Each identity of `listing` with one of its names.
std::unordered_map<EntryIdentity, std::string, EntryIdentityHash> names_by_identity(
    const FolderListing& listing);

}  // namespace vardlune_lite
