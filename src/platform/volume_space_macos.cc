// macOS: the figures the storage settings show.  statvfs would leave out the
// space the system frees by itself when it is needed (purgeable files, local
// snapshots), so the Mac would look fuller here than in its own settings.
#include <CoreFoundation/CoreFoundation.h>
#include <errno.h>

#include "platform/volume_space.h"

namespace vardlune_lite {
namespace {

// One volume figure of `url`; false when the system has none.
bool read_figure(CFURLRef url, CFStringRef key, std::int64_t& figure) {
  CFTypeRef value = nullptr;
  if (!CFURLCopyResourcePropertyForKey(url, key, &value, nullptr) || value == nullptr) return false;
  const bool read = CFGetTypeID(value) == CFNumberGetTypeID() &&
                    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &figure) &&
                    figure >= 0;
  CFRelease(value);
  return read;
}

}  // namespace

std::expected<VolumeSpace, int> read_volume_space(const std::string& path) {
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault,
                                                         reinterpret_cast<const UInt8*>(path.data()),
                                                         static_cast<CFIndex>(path.size()), true);
  if (url == nullptr) return std::unexpected(ENOMEM);
  std::int64_t capacity = 0;
  std::int64_t available = 0;
  const bool read = read_figure(url, kCFURLVolumeTotalCapacityKey, capacity) &&
                    read_figure(url, kCFURLVolumeAvailableCapacityForImportantUsageKey, available);
  CFRelease(url);
  if (!read) return std::unexpected(EIO);
  return VolumeSpace{static_cast<std::uint64_t>(capacity), static_cast<std::uint64_t>(available)};
}

}  // namespace vardlune_lite
