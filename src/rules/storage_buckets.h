// Storage buckets: the folder a counted byte is reported under — a top-level
// folder of the home, one application's cache, one project's node_modules,
// one tool's package cache.  Pure; reads nothing from disk.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/locations.h"

namespace vardlune_lite {

// Project folders that gather everything below them, by rank: the order of
// this list decides, not the position in the path.  Each is also measured
// whole (name_rules.h) and has words of its own on the page (buckets.ts);
// tests/storage_buckets_test.cc and the page's parity test hold the three
// together.
inline constexpr std::string_view kProjectFolderNames[] = {
    ".git",          ".venv",         "venv",        "target",      ".next", ".turbo",
    ".parcel-cache", ".pytest_cache", ".ruff_cache", ".mypy_cache", "build", "dist",
};

// Above every other rule: everything inside a project's first node_modules
// is that folder's bucket.
inline constexpr std::string_view kNodeModules = "node_modules";

// The bucket path (lossy text) of a counted file or measured directory.
std::string storage_bucket_path(std::string_view home, std::string_view path);

// The same, for a caller that already holds the path's component list.
std::string storage_bucket_path(std::string_view home, std::string_view path,
                                std::span<const std::string> parts);

// True when every file directly in `folder` (its components below the home
// folder) is a bucket of its own, whatever its name: a file directly in the
// home folder, or an entry of a folder each of whose entries is a bucket
// (Library/Caches).  Nothing else can add to such a bucket.
bool files_are_own_buckets(std::span<const std::string> folder);

// True for a file name that can put a file in another bucket than its
// siblings (a name the bucket rule looks for); every other file buckets like
// any sibling, so one lookup per directory serves them all.
bool is_bucket_sensitive_name(std::string_view name);

}  // namespace vardlune_lite
