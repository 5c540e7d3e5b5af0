// The path group: text operations on POSIX paths, plus the base folders.
// None of them touches the file system.
#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/builtin_args.h"
#include "shell/builtins.h"
#include "shell/shell_core.h"

namespace vardlune_lite {
namespace {

// Lexical: "." parts go, ".." removes the part before it (never above "/").
std::string normalize(std::string_view path) {
  const bool absolute = path.starts_with('/');
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The bound includes path.size() so that the step past the last part ends the loop: for "a/b",
  // start goes 0, 2, 4 and stops. An empty path makes one pass with an empty part.
  while (start <= path.size()) {
    const auto end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A kept ".." must not be removed by the next one, or "../.." would cancel out. So
      // "a/../../b" becomes "../b", while "/../b" becomes "/b" because an absolute path drops the
      // surplus.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  // A relative path whose parts all cancel, such as "a/..", and an empty path both become ".".
  return out.empty() ? "." : out;
}

// The last component after trailing slashes are dropped: "a/b//" gives "b", and "/" gives an empty
// name. The result is a view into the argument, so the caller's string must outlive it.
std::string_view base_name(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  if (path == "/") return "";
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

BuiltinResult resolve_directory(const BuiltinCall& c) {
  const BuiltinArgs args(c.command, c.args);
  auto name = args.string("directory");
  if (!name) return std::unexpected(name.error());
  auto sub = args.optional_string("path");
  if (!sub) return std::unexpected(sub.error());
  auto folder = resolve_base_directory(*name, c.core.context().identity.identifier, c.core.host());
  if (!folder) return std::unexpected(folder.error());
  if (!*folder) return std::unexpected(fmt::format("base directory `{}` is not available", *name));
  // With a sub path the joined text is normalized, so a leading slash in it does no harm: "/d" and
  // "/x" give "/d/x". Without one the folder is returned exactly as resolved.
  return sub->has_value() ? normalize(**folder + "/" + **sub) : **folder;
}

BuiltinResult resolve(const BuiltinCall& c) {
  auto paths = BuiltinArgs(c.command, c.args).string_list("paths");
  if (!paths) return std::unexpected(paths.error());
  std::string joined;
  // Runs from the last path to the first and stops once the result is absolute, so earlier paths
  // are ignored: "/a", "/b", "c" builds "c", then "/b/c".
  for (auto it = paths->rbegin(); it != paths->rend() && !joined.starts_with('/'); ++it) {
    if (it->empty()) continue;
    joined = joined.empty() ? *it : *it + "/" + joined;
  }
  // Still relative, so the current folder goes in front. An empty list yields that folder itself,
  // as normalize removes the slash added here.
  if (!joined.starts_with('/')) {
    std::error_code ec;
    const auto cwd = std::filesystem::current_path(ec);
    if (ec) return std::unexpected(fmt::format("could not read the current folder: {}", ec.message()));
    joined = cwd.string() + "/" + joined;
  }
  return normalize(joined);
}

BuiltinResult normalize_path(const BuiltinCall& c) {
  auto path = BuiltinArgs(c.command, c.args).string("path");
  if (!path) return std::unexpected(path.error());
  return normalize(*path);
}

BuiltinResult join(const BuiltinCall& c) {
  auto paths = BuiltinArgs(c.command, c.args).string_list("paths");
  if (!paths) return std::unexpected(paths.error());
  std::string joined;
  for (const auto& p : *paths) {
    if (p.empty()) continue;
    // Unlike resolve, an absolute part does not restart the path: "/a" and "/b" join as "/a//b",
    // which normalizes to "/a/b". With no parts the result is ".".
    joined += joined.empty() ? p : "/" + p;
  }
  return normalize(joined);
}

BuiltinResult dirname(const BuiltinCall& c) {
  auto path = BuiltinArgs(c.command, c.args).string("path");
  if (!path) return std::unexpected(path.error());
  std::string_view p = *path;
  while (p.size() > 1 && p.ends_with('/')) p.remove_suffix(1);
  // The path is cut as text, without normalizing: "/a/b/" gives "/a", "/a" gives "/", and a lone
  // "a" gives ".".
  const auto slash = p.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(p.substr(0, slash));
}

BuiltinResult extname(const BuiltinCall& c) {
  auto path = BuiltinArgs(c.command, c.args).string("path");
  if (!path) return std::unexpected(path.error());
  const auto name = base_name(*path);
  const auto dot = name.rfind('.');
  // A leading dot marks a hidden name, not an extension, so ".profile" gives "". The search covers
  // the last component alone: "x.d/file" gives "" and "a.tar.gz" gives ".gz".
  if (dot == std::string_view::npos || dot == 0) return "";
  return std::string(name.substr(dot));
}

BuiltinResult basename(const BuiltinCall& c) {
  const BuiltinArgs args(c.command, c.args);
  auto path = args.string("path");
  if (!path) return std::unexpected(path.error());
  auto ext = args.optional_string("ext");
  if (!ext) return std::unexpected(ext.error());
  std::string_view name = base_name(*path);
  // The ending is compared as plain text and needs no dot. A name equal to it is kept whole, so
  // ".txt" without ".txt" does not become empty.
  if (*ext && !(*ext)->empty() && name != **ext && name.ends_with(**ext)) name.remove_suffix((*ext)->size());
  return std::string(name);
}

BuiltinResult is_absolute(const BuiltinCall& c) {
  auto path = BuiltinArgs(c.command, c.args).string("path");
  if (!path) return std::unexpected(path.error());
  return path->starts_with('/');
}

// The command texts must match the catalogue's exactly, since build_targets joins the two by that
// text.
constexpr BuiltinEntry kPathBuiltins[] = {
    {"plugin:path|resolve_directory", resolve_directory},
    {"plugin:path|resolve", resolve},
    {"plugin:path|normalize", normalize_path},
    {"plugin:path|join", join},
    {"plugin:path|dirname", dirname},
    {"plugin:path|extname", extname},
    {"plugin:path|basename", basename},
    {"plugin:path|is_absolute", is_absolute},
};

}  // namespace

std::span<const BuiltinEntry> path_builtins() { return kPathBuiltins; }

}  // namespace vardlune_lite
