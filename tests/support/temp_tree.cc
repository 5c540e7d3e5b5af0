/*
 * Gives tests a private folder, and environment changes that undo themselves. TempTree creates the
 * folder and deletes it on destruction; the methods that add entries resolve names through path()
 * and create missing parents. ScopedEnv saves and restores one variable, and StubPath combines
 * both to put scripts on PATH. The environment belongs to the whole process, so nested changes
 * must end in reverse order.
 */
#include "support/temp_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vardlune_lite::testing {
namespace fs = std::filesystem;

TempTree::TempTree() {
  // mkdtemp replaces the X characters in place, so it needs a writable buffer, which then holds
  // the real name.
  std::string tmpl = (fs::temp_directory_path() / "vardlune-test-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
}

// After the delegated constructor finishes, the destructor runs even if add throws, so a
// half-filled folder is still removed.
TempTree::TempTree(std::initializer_list<TreeFile> files) : TempTree() {
  for (const auto& f : files) add(f);
}

TempTree::~TempTree() {
  std::error_code ec;
  // Unreadable folders left by a test would stop remove_all; open them up.
  for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Permissions are opened before the increment descends into the folder. Links are excluded
    // because chmod would follow them out of the tree.
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
  }
  ::chmod(root_.c_str(), 0755);
  // The error code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(root_, ec);
}

std::string TempTree::path(std::string_view relative) const {
  if (relative.empty()) return root_;
  return root_ + "/" + std::string(relative);
}

void TempTree::add(const TreeFile& f) const {
  if (!f.path.empty() && f.path.back() == '/') {
    dir(f.path);
  } else {
    file(f.path, f.size);
  }
}

void TempTree::dir(std::string_view relative) const { fs::create_directories(path(relative)); }

void TempTree::file(std::string_view relative, std::uint64_t size) const {
  const fs::path p = path(relative);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + p.string());
  // Growing by ftruncate leaves a hole that reads as zeros; size 0 needs no call after O_TRUNC.
  if (size > 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot size " + p.string());
  }
  ::close(fd);
}

void TempTree::write(std::string_view relative, std::string_view content) const {
  const fs::path p = path(relative);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

void TempTree::symlink(std::string_view target, std::string_view relative_link) const {
  const fs::path p = path(relative_link);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  // The target is stored as given, so a relative one resolves from the link's own folder, not from
  // the root.
  fs::create_symlink(std::string(target), p);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  // The value is copied before setenv can invalidate the pointer. The flag tells an unset variable
  // from an empty one.
  if (const char* old = std::getenv(name)) {
    had_old_ = true;
    old_ = old;
  }
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_old_) {
    ::setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

StubPath::StubPath() {
  const char* old = std::getenv("PATH");
  path_env_ = new ScopedEnv("PATH", tree_.root() + ":" + (old ? old : "/usr/bin:/bin"));
}

// Runs before tree_ is destroyed, so PATH is restored while the stub folder still exists.
StubPath::~StubPath() { delete path_env_; }

void StubPath::isolate() {
  // Deleting first restores the original PATH, which the new object then saves. In the other order
  // the delete would undo the isolation.
  delete path_env_;
  path_env_ = new ScopedEnv("PATH", tree_.root());
}

void StubPath::stub(std::string_view name, std::string_view script_body) const {
  const std::string p = tree_.path(name);
  tree_.write(name, "#!/bin/sh\n" + std::string(script_body) + "\n");
  ::chmod(p.c_str(), 0755);
}

}  // namespace vardlune_lite::testing
