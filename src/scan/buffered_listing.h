// The rest of a directory listing kept in memory after the walker closed the
// directory to stay within its open-directory limit, or a listing read ahead
// of the walk.  Stored in chunks of at most 64 KiB that are released as they
// are read back, so a huge directory never needs one large block and memory
// falls as the listing is consumed.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_reader.h"

namespace vardlune_lite {

class BufferedListing {
 public:
  void push(const DirEntry& entry) {
    const std::size_t need = entry.name.size() + 2;
    if (chunks_.empty() || chunks_.back().capacity() - chunks_.back().size() < need) {
      // Small listings are the rule: chunks start small and double.
      const std::size_t last = chunks_.empty() ? kFirstChunkSize / 2 : chunks_.back().capacity();
      chunks_.emplace_back().reserve(std::max(need, std::min(kChunkSize, 2 * last)));
    }
    std::string& chunk = chunks_.back();
    chunk += static_cast<char>(entry.type);
    chunk.append(entry.name);
    chunk += '\0';
  }

  // Room for `bytes` of names (each name's length plus two) before the first
  // push, so a listing whose size is known takes one allocation.
  void reserve(std::size_t bytes) {
    if (chunks_.empty() && bytes > 0) chunks_.emplace_back().reserve(std::min(bytes, kChunkSize));
  }

  // The next stored entry, or an empty name when none is left.  The name
  // stays valid until the next call.
  DirEntry pop() {
    while (front_ < chunks_.size()) {
      const std::string& chunk = chunks_[front_];
      if (cursor_ < chunk.size()) {
        const char* record = chunk.data() + cursor_;
        const std::string_view name(record + 1);
        cursor_ += name.size() + 2;
        return DirEntry{name, static_cast<EntryType>(record[0])};
      }
      if (front_ > 0) std::string().swap(chunks_[front_ - 1]);  // the previous name is no longer in use
      ++front_;
      cursor_ = 0;
    }
    return DirEntry{};
  }

 private:
  static constexpr std::size_t kChunkSize = 64 * 1024;
  static constexpr std::size_t kFirstChunkSize = 512;
  // Per entry: type byte, name, NUL.  A default-constructed listing owns no
  // memory, since most levels are never buffered.
  std::vector<std::string> chunks_;
  std::size_t front_ = 0;   // chunk being read; those before it are spent
  std::size_t cursor_ = 0;  // read position in chunks_[front_]
};

}  // namespace vardlune_lite
