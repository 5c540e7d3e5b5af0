#include "scan/cold_prefetch.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/worker_thread.h"
#include "scan/descriptor_budget.h"

namespace vardlune_lite {
namespace {

// Blocks (of 512 bytes, as getrusage counts them) read between two questions
// that make the tree cold: a metadata block per folder the walk entered
// meanwhile.  A warm tree the system has partly forgotten reads a block now
// and then, which is not worth a pool of readers; a cold one reads several
// per folder.
constexpr long kColdBlocksPerFolder = 8;

// Folders waiting for a reader at most: past it a folder's subfolders are
// left to the walk, so a folder with a million subfolders costs no more.
constexpr std::size_t kMaxWaiting = 16384;

// A folder the walk enters warm takes a few dozen microseconds here; one
// that waits for the device, a read's worth (a tenth of a millisecond and
// up on a fast disk).  Below this pace the counter is not worth reading.
constexpr std::chrono::microseconds kColdFolderTime{100};

long blocks_read() {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return usage.ru_inblock;
}

}  // namespace

ColdDetector::ColdDetector() : last_blocks_(blocks_read()), since_(std::chrono::steady_clock::now()) {}

bool ColdDetector::cold(std::uint64_t folders) {
  if (cold_ || folders == 0) return cold_;
  folders_ += folders;
  const auto now = std::chrono::steady_clock::now();
  if (now - since_ < kColdFolderTime * static_cast<std::int64_t>(folders)) {
    // Warm so far: what the device gave meanwhile counts for these folders
    // too, and the next run of folders starts now.
    since_ = now;
    return false;
  }
  since_ = now;
  const long blocks = blocks_read();
  const auto read = static_cast<std::uint64_t>(std::max(blocks - last_blocks_, 0L));
  last_blocks_ = blocks;
  cold_ = read >= std::exchange(folders_, 0) * kColdBlocksPerFolder;
  return cold_;
}

struct ColdPrefetch::Impl {
  // A folder listed, kept open while subfolders of it wait, so they are
  // opened relative to it (never through a path a link could redirect).
  struct Folder {
    Folder(std::unique_ptr<DirReader> folder_reader, std::string folder_path, DescriptorShare& share)
        : reader(std::move(folder_reader)), path(std::move(folder_path)), descriptors(share) {}
    ~Folder() { descriptors.give_back(); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::unique_ptr<DirReader> reader;
    const std::string path;
    DescriptorShare& descriptors;
  };
  struct Task {
    std::shared_ptr<Folder> parent;  // null for the start
    std::string name;
    std::uint64_t depth = 0;
    bool whole = false;
  };
  struct Child {
    std::size_t name;  // offset in the reader's name buffer
    bool whole;
  };
  using EntryFilter = std::function<PrefetchEntry(std::string_view path, std::uint64_t depth)>;

  Impl(std::string start_path, PrefetchOptions prefetch_options)
      : start(std::move(start_path)), options(std::move(prefetch_options)) {}

  void serve(EntryFilter entry);
  void read(Task& task, EntryFilter& entry, std::string& names, std::vector<Child>& children);

  const std::string start;        // Constant after construction
  const PrefetchOptions options;  // Constant after construction
  DescriptorShare descriptors{options.descriptors};
  std::atomic<std::uint64_t> folders{0};
  // Entries listed in folders the walk enters, the start counted.
  std::atomic<std::uint64_t> listed{1};
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<Task> waiting;          // Guarded by mutex; the next to read at the back
  std::size_t busy = 0;               // Guarded by mutex: readers reading a folder
  bool started = false;               // Guarded by mutex
  std::vector<WorkerThread> threads;  // Written by start() and stop() only, on the owner's thread
};

void ColdPrefetch::Impl::serve(EntryFilter entry) {
  std::string names;
  std::vector<Child> children;
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, [&] { return stopping.load() || !waiting.empty() || busy == 0; });
      if (stopping.load() || waiting.empty()) {
        wake.notify_all();  // the tree is read: the others end too
        return;
      }
      task = std::move(waiting.back());
      waiting.pop_back();
      ++busy;
    }
    try {
      read(task, entry, names, children);
    } catch (const std::exception&) {
      // Out of memory: what this reader would have read, the walk reads cold.
    }
    task.parent.reset();
    const std::lock_guard lock(mutex);
    if (--busy == 0 && waiting.empty()) wake.notify_all();
  }
}

// Lists one folder and queues the subfolders to read, the first on top.
void ColdPrefetch::Impl::read(Task& task, EntryFilter& entry, std::string& names,
                              std::vector<Child>& children) {
  // The entries listed so far come before this folder's in the walk's order
  // (but for the few that other readers list at the same time): past the
  // limit the walk never lists it.
  if (!task.whole && listed.load(std::memory_order_relaxed) >= options.max_entries) return;
  if (!descriptors.claim()) return;  // the walk reads this one cold
  const bool is_start = task.parent == nullptr;
  auto opened = open_dir_reader(is_start ? AT_FDCWD : task.parent->reader->fd(),
                                is_start ? start.c_str() : task.name.c_str(), is_start, options.reader);
  if (!opened) {
    descriptors.give_back();
    return;
  }
  std::string folder_path = is_start ? start : task.parent->path;
  if (!is_start) {
    if (folder_path.back() != '/') folder_path += '/';
    folder_path += task.name;
  }
  auto folder = std::make_shared<Folder>(std::move(*opened), std::move(folder_path), descriptors);
  task.parent.reset();  // opened: the parent's descriptor may go
  const std::string& path = folder->path;
  folders.fetch_add(1, std::memory_order_relaxed);
  const std::uint64_t child_depth = task.depth + 1;
  const bool enter_children = child_depth < options.max_depth;
  names.clear();
  children.clear();
  std::string child_path;
  // The entries of this folder the walk takes (those of a folder read whole
  // are the measuring tool's, not the walk's).
  std::uint64_t taken = 0;
  const std::uint64_t before = task.whole ? 0 : listed.load(std::memory_order_relaxed);
  for (;;) {
    if (stopping.load(std::memory_order_relaxed)) return;
    const auto next = folder->reader->next();
    if (!next || next->name.empty()) break;
    const DirEntry& item = *next;
    // This entry is the walk's number `place` at the earliest: a folder at
    // the last place is still measured, but never entered.
    const std::uint64_t place = before + ++taken;
    if (!task.whole && place > options.max_entries) break;
    // A file's metadata is left to whoever asks for it: its inode comes
    // with its neighbours' when the file system reads its inode table ahead,
    // so asking for each file here would add a system call per file for
    // hardly a read from the device (a cold tree's reads are mostly the
    // folders' own blocks), and on a guest whose disk costs CPU rather than
    // waiting those calls are what it is short of.
    if (item.type != EntryType::Directory || !enter_children) continue;
    PrefetchEntry what = PrefetchEntry::ReadWhole;
    if (!task.whole && entry) {
      child_path.assign(path);
      if (child_path.back() != '/') child_path += '/';
      child_path.append(item.name);
      what = entry(child_path, child_depth);
    }
    if (what == PrefetchEntry::Leave) continue;
    if (what == PrefetchEntry::Read && place >= options.max_entries) continue;
    children.push_back(Child{names.size(), what == PrefetchEntry::ReadWhole});
    names.append(item.name);
    names.push_back('\0');
  }
  if (!task.whole) listed.fetch_add(taken, std::memory_order_relaxed);
  if (children.empty()) return;
  const std::lock_guard lock(mutex);
  if (stopping.load() || waiting.size() + children.size() > kMaxWaiting) return;
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    waiting.push_back(Task{folder, std::string(names.c_str() + child->name), child_depth, child->whole});
  }
  wake.notify_all();
}

ColdPrefetch::ColdPrefetch(std::string start, PrefetchOptions options)
    : impl_(std::make_unique<Impl>(std::move(start), std::move(options))) {}

ColdPrefetch::~ColdPrefetch() { stop(); }

void ColdPrefetch::start() {
  Impl& p = *impl_;
  {
    const std::lock_guard lock(p.mutex);
    if (p.started || p.stopping.load()) return;
    p.started = true;
    p.waiting.push_back(Impl::Task{});
  }
  for (std::size_t i = 0; i < p.options.readers; ++i) {
    try {
      p.threads.emplace_back([&p, entry = p.options.entry]() mutable { p.serve(std::move(entry)); });
    } catch (const std::exception&) {
      break;  // no more threads (or memory): those started read on
    }
  }
}

void ColdPrefetch::stop() {
  Impl& p = *impl_;
  {
    const std::lock_guard lock(p.mutex);
    p.stopping.store(true);
    p.waiting.clear();
  }
  p.wake.notify_all();
  for (WorkerThread& thread : p.threads) thread.join();
  p.threads.clear();
}

void ColdPrefetch::wait() {
  for (WorkerThread& thread : impl_->threads) thread.join();
  impl_->threads.clear();
}

std::size_t ColdPrefetch::readers() const { return impl_->threads.size(); }

std::uint64_t ColdPrefetch::folders_read() const { return impl_->folders.load(std::memory_order_relaxed); }

}  // namespace vardlune_lite
