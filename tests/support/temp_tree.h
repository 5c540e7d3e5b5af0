// Scoped temp folders for file-system tests.  Everything a test creates or
// moves lives below root(); the folder is removed when the TempTree dies.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vardlune_lite::testing {

struct TreeFile {
  std::string path;        // relative to the tree root; a trailing "/" makes a directory
  std::uint64_t size = 0;  // sparse, so large sizes cost no disk
};

class TempTree {
 public:
  TempTree();
  explicit TempTree(std::initializer_list<TreeFile> files);
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(std::string_view relative) const;  // root + "/" + relative

  void add(const TreeFile& file) const;
  void dir(std::string_view relative) const;
  void file(std::string_view relative, std::uint64_t size = 0) const;
  void write(std::string_view relative, std::string_view content) const;
  void symlink(std::string_view target, std::string_view relative_link) const;

 private:
  std::string root_;
};

// Sets an environment variable for the life of the object, restoring it after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_old_ = false;
};

// A folder of stand-in programs put at the front of PATH for the object's
// life.  stub(name, script) writes an executable /bin/sh script.
class StubPath {
 public:
  StubPath();
  ~StubPath();
  // Replaces PATH with only the stub folder (no system tools found).
  void isolate();
  void stub(std::string_view name, std::string_view script_body) const;
  const std::string& dir() const { return tree_.root(); }

 private:
  TempTree tree_;
  ScopedEnv* path_env_ = nullptr;
};

}  // namespace vardlune_lite::testing
