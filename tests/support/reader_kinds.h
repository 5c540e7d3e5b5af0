// Runs a parameterised suite once per directory reader implementation.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/dir_reader.h"

namespace vardlune_lite::testing {

inline const auto kAllReaderKinds = ::testing::Values(DirReaderKind::Native, DirReaderKind::Readdir);

inline std::string reader_kind_name(const ::testing::TestParamInfo<DirReaderKind>& param) {
  return param.param == DirReaderKind::Native ? "Native" : "Readdir";
}

}  // namespace vardlune_lite::testing
