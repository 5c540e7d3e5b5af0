/*
 * Each maker joins the path, makes the entry on disk and only then counts it, so a failed call
 * adds nothing to the figures. The region travels in the returned TreeDir: dir() settles it for a
 * folder made in a walked one, and whatever lies below a skipped or measured folder inherits it. A
 * caller therefore makes a folder first and passes the value it got back when adding the contents.
 */
#include "tree_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/locations.h"
#include "base/os_error.h"
#include "rules/directory_rules.h"

namespace vardlune_lite {

std::string TreeWriter::full_path(const TreeDir& parent, std::string_view name) const {
  std::string path = root_;
  if (!parent.rel.empty()) path.append("/").append(parent.rel);
  return path.append("/").append(name);
}

// The region is the parent's, not the entry's own: a skipped folder is itself met by the walk and
// counts as a scan entry, while its contents count as skipped. An entry directly in the root has
// depth 0 + 1 = 1.
void TreeWriter::count_entry(const TreeDir& parent) {
  ++stats_.entries;
  if (parent.depth + 1 > stats_.max_depth) stats_.max_depth = parent.depth + 1;
  switch (parent.region) {
    case Region::Walked:
      ++stats_.scan_entries;
      break;
    case Region::Skipped:
      ++stats_.skipped_entries;
      break;
    case Region::Measured:
      ++stats_.measured_entries;
      break;
  }
}

// Reads errno, so it must run before any other call that could change it.
void TreeWriter::fail(const std::string& path) {
  if (!error_) error_ = path + ": " + os_error_text(errno);
}

TreeDir TreeWriter::dir(const TreeDir& parent, std::string_view name) {
  TreeDir child{parent.rel.empty() ? std::string(name) : parent.rel + "/" + std::string(name),
                parent.depth + 1, parent.region};
  if (error_) return child;
  const std::string path = full_path(parent, name);
  if (::mkdir(path.c_str(), 0755) != 0) {
    fail(path);
    return child;
  }
  count_entry(parent);
  ++stats_.dirs;
  if (parent.region != Region::Walked) return child;
  // The same question the scan asks, so the figures cannot drift from it.
  switch (directory_action(name, relative_parts(root_, path))) {
    case DirectoryAction::Descend:
      ++stats_.scan_dirs;
      break;
    case DirectoryAction::Skip:
      ++stats_.skipped_dirs;
      child.region = Region::Skipped;
      break;
    case DirectoryAction::Measure:
      ++stats_.scan_dirs;
      ++stats_.measured_dirs;
      child.region = Region::Measured;
      break;
  }
  return child;
}

void TreeWriter::file(const TreeDir& parent, std::string_view name, std::uint64_t size) {
  if (error_) return;
  const std::string path = full_path(parent, name);
  // O_EXCL makes an existing name fail, so no file is counted twice.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    fail(path);
    return;
  }
  // A new file already has length 0, so only other sizes need setting.
  const bool sized = size == 0 || ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  if (!sized) fail(path);
  ::close(fd);
  if (!sized) return;
  count_entry(parent);
  ++stats_.files;
  stats_.bytes += size;
  if (parent.region == Region::Walked) {
    ++stats_.scan_files;
    stats_.scan_bytes += size;
  }
}

void TreeWriter::link(const TreeDir& parent, std::string_view name, std::string_view target) {
  if (error_) return;
  const std::string path = full_path(parent, name);
  // The copy supplies the terminating null that a string_view need not have.
  if (::symlink(std::string(target).c_str(), path.c_str()) != 0) {
    fail(path);
    return;
  }
  count_entry(parent);
  ++stats_.links;
}

}  // namespace vardlune_lite
