// Reading a cold tree's metadata into the system's caches ahead of the walk.
//
// On a disk the page cache has forgotten, every listing and every file's
// metadata the walk asks for is a read the device answers in turn: with the
// walk and its one read-ahead worker, two are in flight, while a disk (and
// the virtual disk of a guest) answers many at once.  A pool of readers,
// sized for the disk rather than the cores, lists folders in the order the
// walk will need them (depth first, in listing order, from the front) and
// keeps nothing: the walk then finds the folders' blocks, and the inodes the
// file system read with them, in the kernel's caches.  The report cannot
// change, since the walk still reads everything itself; the readers only
// decide how early the device is asked.  They only ever open directories,
// never follow a link, enter only the folders the caller admits, and hold a
// bounded number of descriptors and queued folders: a folder past a bound is
// simply left for the walk to read cold.
//
// Warm, the readers would only repeat the walk's work on the same cores, so
// nothing starts until ColdDetector sees the process read from the device.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dir_reader.h"

namespace vardlune_lite {

// Whether the walk is reading a cold tree: the blocks the process read from
// a storage device (getrusage's ru_inblock) since the counter was last read,
// for the folders the walk entered meanwhile.  A warm tree the system has
// partly forgotten reads a stray block now and then, which does not count.
// The counter costs a system call, the clock none: the counter is read only
// once the folders took as long as folders waiting for the device do, so a
// warm walk never reads it.
class ColdDetector {
 public:
  ColdDetector();
  // True for good once it has been true.
  bool cold(std::uint64_t folders_since_last);

 private:
  long last_blocks_ = 0;
  std::uint64_t folders_ = 0;  // entered since the counter was last read
  std::chrono::steady_clock::time_point since_;
  bool cold_ = false;
};

// What a reader may do with a folder below the start: leave it, read it and
// ask again for each of its subfolders, or read its whole subtree without
// asking (a folder another tool measures whole reads everything below it).
enum class PrefetchEntry { Leave, Read, ReadWhole };

struct PrefetchOptions {
  // Readers in flight at once; the descriptors they share (each reader holds
  // the folder it lists, the rest keep folders whose subfolders wait).
  std::size_t readers = 8;
  std::size_t descriptors = 32;
  // Nothing deeper is read (the start is at depth 0).
  std::uint64_t max_depth = UINT64_MAX;
  // Entries the walk will still take, the start's own included: what lies
  // past them is never reached, so a folder whose place in the listings
  // read (outside folders read whole) comes after them is left unread.
  // The readers go in the walk's order, so that place is close to the
  // walk's own; a few readers at once can only make it come early.
  std::uint64_t max_entries = UINT64_MAX;
  DirReaderKind reader = DirReaderKind::Native;
  // Asked with a subfolder's path and depth, on a reader's own copy (so a
  // copy must not share mutable state); unset: every folder is read whole.
  std::function<PrefetchEntry(std::string_view path, std::uint64_t depth)> entry = nullptr;
};

class ColdPrefetch {
 public:
  // Nothing is read until start().
  ColdPrefetch(std::string start, PrefetchOptions options);
  ~ColdPrefetch();  // stops the readers and waits for them
  ColdPrefetch(const ColdPrefetch&) = delete;
  ColdPrefetch& operator=(const ColdPrefetch&) = delete;

  // Starts the readers (once; later calls do nothing).  As many as can be
  // started: none, when no thread can be, leaves the walk reading alone.
  void start();
  // Ends the readers and waits for them.
  void stop();
  // Waits until the readers have read all they will (for tests).
  void wait();
  // Readers started (0 before start(), or when none could be).
  std::size_t readers() const;
  // Folders listed so far (for tests and figures).
  std::uint64_t folders_read() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vardlune_lite
