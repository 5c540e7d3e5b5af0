// The fixed tables of what free cleanup may move, kept as data so they can be
// held beside the product rules and ticked row by row.  The approved cache
// folders are rows of the home layout (home_layout.h).  The code that reads
// them is in cache_rules.cc and trash_validation.cc.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vardlune_lite {

// First component below the home folder under which any regular file, at any
// depth, may be moved.  Documents, Pictures and Music are deliberately absent.
inline constexpr std::array<std::string_view, 3> kPersonalFileRoots = {"Desktop", "Downloads", "Movies"};

// Applied by is_safe_user_cache_name to the name with ASCII letters lowered.
inline constexpr std::string_view kRefusedCacheNamePrefixes[] = {"com.apple", "cloudkit", "familycircled"};
inline constexpr std::string_view kRefusedCacheNameSubstrings[] = {
    "safari",   "mail",    "message", "identity",    "calendar", "addressbook",
    "keychain", "account", "icloud",  "callhistory", "photos",
};

// Folder name endings of macOS packages: an app, a library of Photos, iMovie,
// Final Cut, Logic, GarageBand, Music or TV, a disk image, a document saved
// as a folder, a plug-in or an archive.  macOS shows each as one file, so an
// item inside one is part of something larger and is never moved on its own.
// Compared with ASCII case ignored, as macOS does.
inline constexpr std::string_view kPackageExtensions[] = {
    ".app",        ".photoslibrary", ".photolibrary", ".migratedphotolibrary",
    ".aplibrary",  ".imovielibrary", ".theater",      ".fcpbundle",
    ".fcpxbundle", ".logicx",        ".band",         ".musiclibrary",
    ".tvlibrary",  ".sparsebundle",  ".dvdmedia",     ".rtfd",
    ".pages",      ".numbers",       ".key",          ".bundle",
    ".framework",  ".plugin",        ".xcarchive",    ".playground",
};

// Whether a folder of this name directly in Library/Caches is a disposable
// cache of an application other than the system's own and the
// privacy-sensitive ones.  Pure; the scan's classification of the Library
// uses it too.
bool is_safe_user_cache_name(std::string_view name);

bool is_personal_file_root(std::string_view name);

// The first folder among `names` (components below the home folder; the
// last one, the item itself, is not a folder on the way) whose name is a
// package's, or nothing.
std::optional<std::string_view> package_on_the_way(std::span<const std::string> names);

// True when `names` (components below the home folder) equals the path of a
// kApprovedCache row of kHomeLayout exactly.
bool is_approved_cache_folder(std::span<const std::string> names);

}  // namespace vardlune_lite
