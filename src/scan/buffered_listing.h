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
    std::string* chunk = last();
    if (chunk == nullptr || chunk->capacity() - chunk->size() < need) {
      // Small listings are the rule: chunks start small and double.
      const std::size_t previous = chunk == nullptr ? kFirstChunkSize / 2 : chunk->capacity();
      chunk = add_chunk(std::max(need, std::min(kChunkSize, 2 * previous)));
    }
    *chunk += static_cast<char>(entry.type);
    chunk->append(entry.name);
    *chunk += '\0';
  }

  // Room for `bytes` of names (each name's length plus two) before the first
  // push, so a listing whose size is known takes one allocation.
  void reserve(std::size_t bytes) {
    if (count_ == 0 && bytes > 0) add_chunk(std::min(bytes, kChunkSize));
  }

  // The next stored entry, or an empty name when none is left.  The name
  // stays valid until the next call.
  DirEntry pop() {
    while (front_ < count_) {
      std::string& chunk = at(front_);
      if (cursor_ < chunk.size()) {
        const char* record = chunk.data() + cursor_;
        const std::string_view name(record + 1);
        cursor_ += name.size() + 2;
        return DirEntry{name, static_cast<EntryType>(record[0])};
      }
      if (front_ > 0) std::string().swap(at(front_ - 1));  // the previous name is no longer in use
      ++front_;
      cursor_ = 0;
    }
    return DirEntry{};
  }

 private:
  static constexpr std::size_t kChunkSize = 64 * 1024;
  static constexpr std::size_t kFirstChunkSize = 512;

  std::string& at(std::size_t index) { return index == 0 ? first_ : more_[index - 1]; }
  std::string* last() { return count_ == 0 ? nullptr : &at(count_ - 1); }
  std::string* add_chunk(std::size_t capacity) {
    std::string* chunk = count_ == 0 ? &first_ : &more_.emplace_back();
    chunk->reserve(capacity);
    ++count_;
    return chunk;
  }

  // Per entry: type byte, name, NUL.  The first chunk lives here, so most
  // listings (one chunk) cost one allocation; a default-constructed listing
  // owns no memory, since most levels are never buffered.
  std::string first_;
  std::vector<std::string> more_;
  std::size_t count_ = 0;   // chunks in use: first_, then more_
  std::size_t front_ = 0;   // chunk being read; those before it are spent
  std::size_t cursor_ = 0;  // read position in that chunk
};

}  // namespace vardlune_lite
