/*
 * Finds the home folder and converts between path text and component lists. relative_parts() cuts
 * both paths with split(), matches the home prefix and hands back the remaining names as owned
 * text; the join functions go the other way. Apart from find_home(), the helpers work on text
 * alone, so symbolic links are not resolved.
 */
#include "base/locations.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "base/path_text.h"

namespace vardlune_lite {
namespace {

// Ordinary name components of a path: separators collapse, "." vanishes.
// ".." is kept here so that prefix comparison stays literal, as the
// platform's path comparison is.
std::vector<std::string_view> split(std::string_view path) {
  // The views point into `path`, which must outlive them. "/a//./b/" gives "a" and "b".
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    std::size_t j = i;
    while (j < path.size() && path[j] != '/') ++j;
    if (j > i) {
      std::string_view c = path.substr(i, j - i);
      if (c != ".") out.push_back(c);
    }
    i = j;
  }
  return out;
}

// The two public joins differ only in how their components are held.
template <typename Part>
std::string join_below(std::string_view home, std::span<const Part> parts, std::size_t count) {
  // A count beyond the list stops at its end, and a count of 0 returns `home` unchanged. With home
  // "/" the first part gives "/a", not "//a".
  std::string out(home);
  for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
    if (out.empty() || out.back() != '/') out += '/';
    out += parts[i];
  }
  return out;
}

}  // namespace

std::optional<std::string> find_home() {
  if (const char* env = std::getenv("HOME"); env != nullptr && *env != '\0') return std::string(env);
  // sysconf() returns -1 when there is no fixed limit, hence the fallback size.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is reported as success with a null result, so both are tested.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  if (found->pw_dir == nullptr || *found->pw_dir == '\0') return std::nullopt;
  // pw_dir points into the local buffer, so it is copied out before returning.
  return std::string(found->pw_dir);
}

Components relative_parts(std::string_view home, std::string_view path) {
  const bool home_absolute = !home.empty() && home.front() == '/';
  const bool path_absolute = !path.empty() && path.front() == '/';
  // split() drops the leading separator, so without this check "/a" and "a" would match.
  if (home_absolute != path_absolute) return {};
  const auto home_parts = split(home);
  const auto path_parts = split(path);
  if (path_parts.size() < home_parts.size()) return {};
  for (std::size_t i = 0; i < home_parts.size(); ++i) {
    // Raw bytes are compared here, before lossy_text() could make two different names look alike.
    if (home_parts[i] != path_parts[i]) return {};
  }
  Components out;
  for (std::size_t i = home_parts.size(); i < path_parts.size(); ++i) {
    if (path_parts[i] == "..") continue;
    out.push_back(lossy_text(path_parts[i]));
  }
  return out;
}

std::string join_path(std::string_view base, std::string_view name) {
  std::string out(base);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string home_join_parts(std::string_view home, std::span<const std::string> parts, std::size_t count) {
  return join_below(home, parts, count);
}

std::string home_join_str_parts(std::string_view home, std::span<const std::string_view> parts,
                                std::size_t count) {
  return join_below(home, parts, count);
}

// An empty prefix matches any list.
bool starts_with_parts(std::span<const std::string> parts, std::span<const std::string_view> prefix) {
  if (parts.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (parts[i] != prefix[i]) return false;
  }
  return true;
}

// The result is a view into `path`. "/a/b//" gives "b"; the trimming stops at one character, so
// "/" keeps its separator and yields an empty name.
std::string_view last_component(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return path;
  return path.substr(slash + 1);
}

}  // namespace vardlune_lite
