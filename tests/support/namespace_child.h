// Some tests need what only a namespace allows (a mount, /proc covered, an
// account without root's rights): they run in a child copy of this test
// program under `unshare`, so that nothing outside their temp folders is
// touched and the namespace disappears with the child.  The parent test
// starts the child; the child's tests are disabled in ordinary runs and
// skip unless namespace_root() names their folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vardlune_lite::testing {

struct NamespaceRun {
  bool available = false;  // unshare with these flags works here
  bool passed = false;     // the child ran `tests` tests and all passed
  std::string output;      // the child's output, for the failure message
};

// Runs the disabled tests matching `filter` in `unshare <flags> <this
// program>`, with namespace_root() set to `root` in the child.  No shell.
NamespaceRun run_in_namespace(const std::vector<std::string>& unshare_flags, const std::string& filter,
                              const std::string& root, int tests = 1);

// In a child: its temp folder.  Nothing in an ordinary run.
std::optional<std::string> namespace_root();

}  // namespace vardlune_lite::testing
