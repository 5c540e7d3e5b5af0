// The application's identity and the scanner page address, compiled in.
// The version comes from the CMake project version; the vendor host from
// the VARDLUNE_VENDOR_HOST build setting.
#pragma once

#include <string>

#include "build_config.h"

namespace vardlune_lite {

inline constexpr const char* kProductName = "Vardlune Lite";
inline constexpr const char* kAppVersion = build::kVersion;
inline constexpr const char* kAppIdentifier = "com.vardlune.lite";
inline constexpr const char* kPackageName = "vardlune-lite";
inline constexpr const char* kScannerPagePath = "/free-mac-storage-scanner";

// The vendor host without "www.".
inline std::string vendor_host() { return build::kVendorHost; }

// https://www.<vendor host>/free-mac-storage-scanner
inline std::string scanner_page_url() {
  // Appended in place: GCC 12 misreads the bounds of a concatenated temporary.
  std::string url = "https://www.";
  url += build::kVendorHost;
  url += kScannerPagePath;
  return url;
}

}  // namespace vardlune_lite
