/*
 * Copies file bytes unconverted through a stream buffer and asks lstat for inodes; failures come
 * back as an empty string or 0.
 */
#include "support/file_facts.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace vardlune_lite::testing {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace vardlune_lite::testing
