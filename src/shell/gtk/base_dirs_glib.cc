// Base folders from GLib's view of the XDG folders.
#include <glib.h>

#include <string>

#include <fmt/format.h>

#include "shell/platform.h"

namespace vardlune_lite {
namespace {

enum class Root { Home, Config, Data, Cache, Runtime, Temp, Special, Fonts };

// One row describes a path as root, then "/" and the identifier if per_app is set, then "/" and
// sub if that is not empty.
struct BaseDirectory {
  std::string_view name;
  Root root;
  GUserDirectory special;     // Special only
  bool per_app = false;       // the identifier is appended
  std::string_view sub = {};  // then this
};

// Names match exactly, case included. The empty braces in the third column equal the first
// GUserDirectory value, so root_folder must read that column for Root::Special rows only.
constexpr BaseDirectory kDirectories[] = {
    {"home", Root::Home, {}},
    {"config", Root::Config, {}},
    {"data", Root::Data, {}},
    {"localData", Root::Data, {}},
    {"cache", Root::Cache, {}},
    {"runtime", Root::Runtime, {}},
    {"temp", Root::Temp, {}},
    {"font", Root::Fonts, {}},
    {"audio", Root::Special, G_USER_DIRECTORY_MUSIC},
    {"desktop", Root::Special, G_USER_DIRECTORY_DESKTOP},
    {"document", Root::Special, G_USER_DIRECTORY_DOCUMENTS},
    {"download", Root::Special, G_USER_DIRECTORY_DOWNLOAD},
    {"picture", Root::Special, G_USER_DIRECTORY_PICTURES},
    {"public", Root::Special, G_USER_DIRECTORY_PUBLIC_SHARE},
    {"template", Root::Special, G_USER_DIRECTORY_TEMPLATES},
    {"video", Root::Special, G_USER_DIRECTORY_VIDEOS},
    {"appConfig", Root::Config, {}, true},
    {"appData", Root::Data, {}, true},
    {"appLocalData", Root::Data, {}, true},
    {"appCache", Root::Cache, {}, true},
    {"appLog", Root::Data, {}, true, "logs"},
};

// Copies the string, which GLib owns, so the caller is free to append to the result.
std::optional<std::string> root_folder(const BaseDirectory& d) {
  const char* path = nullptr;
  switch (d.root) {
    case Root::Home: path = g_get_home_dir(); break;
    case Root::Config: path = g_get_user_config_dir(); break;
    case Root::Data: path = g_get_user_data_dir(); break;
    case Root::Cache: path = g_get_user_cache_dir(); break;
    case Root::Runtime: path = g_get_user_runtime_dir(); break;
    case Root::Temp: path = g_get_tmp_dir(); break;
    // GLib returns null for a special folder that is not configured, which becomes an empty result
    // below.
    case Root::Special: path = g_get_user_special_dir(d.special); break;
    case Root::Fonts: return std::string(g_get_user_data_dir()) + "/fonts";
  }
  if (!path) return std::nullopt;
  return std::string(path);
}

}  // namespace

// There are two ways to have no path: a name missing from the table is an error, while a known
// folder that the system does not define is a success holding nullopt.
std::expected<std::optional<std::string>, std::string> base_directory(std::string_view name,
                                                                      std::string_view app_identifier) {
  for (const auto& d : kDirectories) {
    if (d.name != name) continue;
    auto folder = root_folder(d);
    // The identifier goes before sub. With data folder "/d" and identifier "org.demo", "appLog"
    // gives "/d/org.demo/logs". An empty folder stays empty and gets no suffix.
    if (folder && d.per_app) *folder += "/" + std::string(app_identifier);
    if (folder && !d.sub.empty()) *folder += "/" + std::string(d.sub);
    return folder;
  }
  return std::unexpected(fmt::format("unknown base directory `{}`", name));
}

}  // namespace vardlune_lite
