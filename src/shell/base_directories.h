// The base-directory names that the path built-ins accept ("home",
// "download", "appData", ...) and what each stands for: one of the user's
// folders as the desktop defines it, maybe followed by the application's
// identifier and a subfolder.  The backend says where the folders are.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vardlune_lite {

enum class BaseFolder {
  Home,
  Config,
  Data,
  Cache,
  Runtime,
  Temp,
  Fonts,
  Music,
  Desktop,
  Documents,
  Downloads,
  Pictures,
  Public,
  Templates,
  Videos,
};

// Answers where a folder is; nullopt when the system has none.
class BaseFolders {
 public:
  virtual ~BaseFolders() = default;
  virtual std::optional<std::string> folder(BaseFolder which) const = 0;
};

// The folder `name` stands for.  An unknown name fails with "unknown base
// directory `{name}`"; a known one whose folder the system lacks is nullopt.
std::expected<std::optional<std::string>, std::string> resolve_base_directory(std::string_view name,
                                                                              std::string_view app_identifier,
                                                                              const BaseFolders& folders);

}  // namespace vardlune_lite
