/*
 * Turns a base-directory name into a path by looking it up in one constant table and appending the
 * parts its row asks for. The folder itself comes from the BaseFolders passed in, so the rules
 * here hold no system paths.
 */
#include "shell/base_directories.h"

#include <fmt/format.h>

namespace vardlune_lite {
namespace {

struct BaseDirectory {
  std::string_view name;
  BaseFolder folder;
  bool per_app = false;       // the identifier is appended
  std::string_view sub = {};  // then this
};

using enum BaseFolder;

// Names may share a folder: data and localData both give Data, and so do their per-app forms.
constexpr BaseDirectory kDirectories[] = {
    {"home", Home},
    {"config", Config},
    {"data", Data},
    {"localData", Data},
    {"cache", Cache},
    {"runtime", Runtime},
    {"temp", Temp},
    {"font", Fonts},
    {"audio", Music},
    {"desktop", Desktop},
    {"document", Documents},
    {"download", Downloads},
    {"picture", Pictures},
    {"public", Public},
    {"template", Templates},
    {"video", Videos},
    {"appConfig", Config, true},
    {"appData", Data, true},
    {"appLocalData", Data, true},
    {"appCache", Cache, true},
    {"appLog", Data, true, "logs"},
};

}  // namespace

std::expected<std::optional<std::string>, std::string> resolve_base_directory(std::string_view name,
                                                                              std::string_view app_identifier,
                                                                              const BaseFolders& folders) {
  for (const auto& d : kDirectories) {
    if (d.name != name) continue;
    auto folder = folders.folder(d.folder);
    // A missing folder skips both appends and is returned as nullopt. With Data at /d and the
    // identifier app, appLog grows from /d to /d/app and then /d/app/logs.
    if (folder && d.per_app) *folder += "/" + std::string(app_identifier);
    if (folder && !d.sub.empty()) *folder += "/" + std::string(d.sub);
    return folder;
  }
  return std::unexpected(fmt::format("unknown base directory `{}`", name));
}

}  // namespace vardlune_lite
