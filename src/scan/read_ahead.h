// Reading ahead of the walk on another core: the walker's side.  The walk
// takes a directory's listing in chunks and hands the chunk's regular files
// (their metadata) and the subfolders it will enter (their whole subtrees)
// to one worker thread, which reads them from the end while the walk takes
// them from the front; for each entry it takes, the walk learns where what
// was read ahead of it is (an AheadNote).  Listings read whole ahead come
// with their own subfolders planned, and are then taken straight, without
// chunks.  The worker itself is in scan/read_ahead_impl.h.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dir_reader.h"
#include "scan/buffered_listing.h"
#include "scan/walker.h"

namespace vardlune_lite {

// What the scan needs of a file's metadata, kept for files examined before
// the walk reaches them.
struct PreStat {
  int error = 0;
  mode_t mode = 0;
  off_t size = 0;
};

PreStat read_prestat(int dir_fd, const char* name);

class FileBatch;
class FolderBatch;
class ReadAheadWorker;
struct ReadAheadShared;
class ReadAhead;

// A subdirectory's whole listing, read before the walk entered it, and with
// it the plan for its own subfolders.
struct ReadAheadListing {
  BufferedListing entries;
  std::vector<PreStat> prestats;  // of its regular files, in listing order
  int open_error = 0;             // it could not be opened
  int list_error = 0;             // the listing failed after `entries`
  std::size_t bytes = 0;          // what it holds, charged to the shared budget
  // The folder listed, so the walk can tell it is still where it was when
  // it enters it.
  dev_t dev = 0;
  ino_t ino = 0;
  // The worker asked about its subfolders (else the walk asks): for each,
  // in listing order, the answer and its slot in `children` (-1 when the
  // walk will not enter it).  The worker reads those listings in turn, from
  // the last.
  struct PlannedFolder {
    std::int32_t slot = -1;
    std::optional<DirectoryAction> action;
  };
  bool children_planned = false;
  std::vector<PlannedFolder> child_plan;
  std::shared_ptr<FolderBatch> children;

  // The walk will not use it: the worker stops below it.
  void let_go_of_children();
};

// What is known of the entry the walk took last before the walk looks at
// it: its metadata, read when its directory was closed or listed ahead, or
// where the worker may be reading it; and for a subfolder, where the worker
// may be reading its listing.
class AheadNote {
 public:
  std::optional<PreStat> prestat;
  // A subfolder's folder_action answer, asked when its parent was read ahead.
  std::optional<DirectoryAction> action;

  bool has_file() const { return files_ != nullptr; }
  // The file's metadata, from the worker or read now: 0 or an errno value.
  int stat(struct stat& out) const;
  // The subfolder's listing when the worker has read it (waiting while it
  // is being read), or nothing: the walk reads it.
  std::optional<ReadAheadListing> take_listing() const;
  void clear() {
    prestat.reset();
    action.reset();
    files_ = nullptr;
    folders_ = nullptr;
  }

 private:
  friend class LevelAhead;
  FileBatch* files_ = nullptr;  // owned by the directory's LevelAhead
  std::size_t file_slot_ = 0;
  FolderBatch* folders_ = nullptr;  // likewise
  std::size_t folder_slot_ = 0;
};

// The directory a chunk is filled from, as the walk holds it.
class ChunkSource {
 public:
  // The listing's next entry (an empty name at its end) or an errno value;
  // `prestat` gets its metadata when that is known already.
  virtual std::expected<DirEntry, int> next(std::optional<PreStat>& prestat) = 0;
  // The directory's descriptor and what keeps it open, for the worker to
  // read subfolders through; nothing when it cannot be opened.
  virtual std::optional<std::pair<std::shared_ptr<void>, int>> open() = 0;
  // The reader the listing comes through while the directory is open: the
  // worker reads the chunk's files through it.  Null when it was closed.
  virtual std::shared_ptr<DirReader> reader() const = 0;

 protected:
  ~ChunkSource() = default;
};

// The walk's side for one directory it is in.  Not thread-safe: the walking
// thread's alone.
class LevelAhead {
 public:
  // A listing read ahead with its subfolders planned: the walk takes it
  // straight, without chunks, and the worker goes on with the subfolders.
  void adopt_plan(ReadAheadListing& listing);
  bool chunked() const { return !children_planned_; }
  // A subfolder taken straight from that listing, in listing order: where
  // its own listing may be read ahead.
  void note_subfolder(AheadNote& note);

  // The next entry of the listing (the directory at `dir_path`, its entries
  // at `depth`), taken through chunks, and what is known of it: once a chunk
  // is used up the next is filled from `source`, and its regular files and
  // the subfolders the walk will enter go to the worker.  An empty name at
  // the end; the listing's failure (an errno value) once the entries before
  // it are taken.
  std::expected<DirEntry, int> take(ReadAhead& ahead, ChunkSource& source, std::string_view dir_path,
                                    std::uint64_t depth, AheadNote& note);

  // The directory is being closed (its descriptor is `dir_fd` until then):
  // the metadata of the chunk's files not taken yet is read now or taken
  // from the worker, and the worker is told.
  void before_closing(int dir_fd);
  void let_go_of_everything();
  // The walk leaves the directory: its chunk space serves the next one.
  void recycle(ReadAhead& ahead);

 private:
  friend class ReadAhead;
  struct ChunkItem {
    std::size_t offset;
    std::size_t length;
    EntryType type;
    std::ptrdiff_t slot;  // index in `files_`, or -1
    std::optional<PreStat> prestat;
    std::ptrdiff_t folder_slot = -1;        // index in `folders_`, or -1
    std::optional<DirectoryAction> action;  // of a subfolder, when choose_folders asked
  };
  bool to_stat(const ChunkItem& item) const { return item.type == EntryType::Regular && !item.prestat; }

  // The chunks: a fill returns the listing's failure (an errno value, 0 for
  // none), kept until the chunk is used up.
  int fill(ReadAhead& ahead, ChunkSource& source, std::string_view dir_path, std::uint64_t depth);
  void let_go_of_batches();
  void begin_chunk(ReadAhead& ahead);
  bool chunk_full() const;
  void add(ReadAhead& ahead, const DirEntry& entry, std::optional<PreStat> prestat);
  void end_chunk(const ReadAhead& ahead);
  // Whether subfolders of the chunk (at `depth`, in the directory at
  // `dir_path`) are worth handing to the worker; if so, hand_over_folders
  // does it, with the directory open.
  bool choose_folders(ReadAhead& ahead, std::string_view dir_path, std::uint64_t depth);
  void hand_over_folders(ReadAhead& ahead, std::shared_ptr<void> holder, int dir_fd,
                         std::string_view dir_path, std::uint64_t depth);
  // The chunk's files to the worker, through the open directory `reader`.
  void hand_over_files(ReadAhead& ahead, const std::shared_ptr<DirReader>& reader);

  // A listing read ahead with its subfolders planned.
  bool children_planned_ = false;
  std::vector<ReadAheadListing::PlannedFolder> child_plan_;
  std::size_t next_child_ = 0;
  std::shared_ptr<FolderBatch> planned_children_;
  // The chunk in hand.
  std::shared_ptr<const std::string> arena_;
  std::vector<ChunkItem> items_;
  std::size_t next_item_ = 0;
  std::shared_ptr<FileBatch> files_;
  std::shared_ptr<FolderBatch> folders_;  // the chunk's subfolders being read ahead
  bool ended_ = false;
  int listing_error_ = 0;  // given once the chunk before it is taken
};

// One walk's reading ahead: its worker, and the walk's scratch space for
// chunks.  Not thread-safe: the walking thread's alone.
class ReadAhead {
 public:
  // `folder_action`, when set, tells what the walk does with listed
  // subfolders (see WalkerOptions); only those it descends into are read
  // ahead whole.  Nothing when the worker cannot be started (no thread or
  // no memory): the walk then reads alone.
  static std::unique_ptr<ReadAhead> start(FolderActionFn folder_action, std::uint64_t max_depth,
                                          DirReaderKind reader);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Ends the worker for the rest of the walk, waiting for it.
  void stop();

 private:
  friend class LevelAhead;
  ReadAhead() = default;

  // Constant after start.
  FolderActionFn folder_action_;  // the walking thread's copy
  std::uint64_t max_depth_ = UINT64_MAX;
  std::shared_ptr<ReadAheadShared> shared_;
  std::unique_ptr<ReadAheadWorker> worker_;
  // Reused from chunk to chunk.
  std::string names_;                // where a chunk's names are gathered
  std::vector<std::size_t> chosen_;  // a chunk's subfolders to read ahead
  std::string path_;
  static constexpr std::size_t kSpareItems = 16;
  std::vector<std::vector<LevelAhead::ChunkItem>> spare_items_;
};

}  // namespace vardlune_lite
