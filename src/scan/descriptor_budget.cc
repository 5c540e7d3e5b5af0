#include "scan/descriptor_budget.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace vardlune_lite {
namespace {

// Left for whatever else the process opens while a scan runs.
constexpr std::size_t kReserve = 8;
// Descriptors are counted below this number only: past it, the limit is far
// above anything a scan asks for.
constexpr std::size_t kCountedDescriptors = 4096;

std::size_t soft_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return kCountedDescriptors;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > std::numeric_limits<std::size_t>::max()) {
    return std::numeric_limits<std::size_t>::max();
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

// The system's list of the process's descriptors, read in a few calls; -1
// when there is none to read.
long listed_descriptors_below(std::size_t end) {
  for (const char* list : {"/proc/self/fd", "/dev/fd"}) {
    DIR* dir = ::opendir(list);
    if (dir == nullptr) continue;
    const int own = ::dirfd(dir);
    long count = 0;
    while (const dirent* entry = ::readdir(dir)) {
      std::size_t fd = 0;
      const char* const end_of_name = entry->d_name + std::strlen(entry->d_name);
      const auto parsed = std::from_chars(entry->d_name, end_of_name, fd);
      if (parsed.ec != std::errc() || parsed.ptr != end_of_name) continue;  // "." and ".."
      if (fd < end && static_cast<int>(fd) != own) ++count;
    }
    ::closedir(dir);
    return count;
  }
  return -1;
}

std::size_t open_descriptors_below(std::size_t end) {
  if (const long listed = listed_descriptors_below(end); listed >= 0) return static_cast<std::size_t>(listed);
  // No list to read: every number is asked about.
  std::size_t count = 0;
  for (std::size_t fd = 0; fd < end; ++fd) {
    if (::fcntl(static_cast<int>(fd), F_GETFD) != -1) ++count;
  }
  return count;
}

}  // namespace

std::size_t scan_descriptor_allowance() {
  const std::size_t limit = soft_descriptor_limit();
  const std::size_t used = open_descriptors_below(std::min(limit, kCountedDescriptors)) + kReserve;
  return limit > used ? limit - used : 0;
}

DescriptorPlan plan_descriptors(std::size_t allowance, std::size_t workers, std::size_t read_ahead) {
  DescriptorPlan plan;
  const std::size_t walk = kWalkDescriptors + kWalkSpareDescriptors;
  const std::size_t first_worker = kDescriptorsPerMeasure + 1;
  if (workers == 0 || allowance < walk + read_ahead + first_worker) return plan;
  const std::size_t left = allowance - walk - read_ahead;
  plan.read_ahead = read_ahead;
  plan.measure_workers = std::min(workers, left / first_worker);
  plan.measure_queue =
      std::min(plan.measure_workers * kQueuedPerWorker, left - plan.measure_workers * kDescriptorsPerMeasure);
  const std::size_t spare = left - plan.measure_workers * kDescriptorsPerMeasure - plan.measure_queue;
  if (spare >= kMinPrefetchDescriptors) plan.prefetch = std::min(spare, kPrefetchDescriptors);
  return plan;
}

}  // namespace vardlune_lite
