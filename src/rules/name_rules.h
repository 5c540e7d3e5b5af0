// The name rules of the safe scan scope as compile-time data: a directory of
// one of these names is left out or measured whole wherever it is met.
#pragma once

#include <string_view>

#include "rules/directory_rules.h"

namespace vardlune_lite {

struct NameRule {
  std::string_view name;
  DirectoryAction action;
};

inline constexpr NameRule kNameRules[] = {
    {".hg", DirectoryAction::Skip},
    {".svn", DirectoryAction::Skip},
    {".DS_Store", DirectoryAction::Skip},
    {"__pycache__", DirectoryAction::Skip},
    {".git", DirectoryAction::Measure},
    {"venv", DirectoryAction::Measure},
    {"dist", DirectoryAction::Measure},
    {".venv", DirectoryAction::Measure},
    {".next", DirectoryAction::Measure},
    {"build", DirectoryAction::Measure},
    {"target", DirectoryAction::Measure},
    {".turbo", DirectoryAction::Measure},
    {".ruff_cache", DirectoryAction::Measure},
    {".mypy_cache", DirectoryAction::Measure},
    {"node_modules", DirectoryAction::Measure},
    {".parcel-cache", DirectoryAction::Measure},
    {".pytest_cache", DirectoryAction::Measure},
    {"Music Library.musiclibrary", DirectoryAction::Measure},
    {"Photos Library.photoslibrary", DirectoryAction::Measure},
};

}  // namespace vardlune_lite
