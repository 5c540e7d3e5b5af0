// open_dir_reader for systems without a native reader: every kind is served
// by the readdir reader.  Built instead of dir_reader_linux.cc off Linux.
#include "platform/dir_reader_impl.h"

namespace vardlune_lite {

std::expected<std::unique_ptr<DirReader>, int> open_dir_reader(int parent_fd, const char* name,
                                                               bool follow_link, DirReaderKind) {
  return open_readdir_reader(parent_fd, name, follow_link);
}

}  // namespace vardlune_lite
