#include "support/namespace_child.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/process.h"
#include "support/temp_tree.h"

namespace vardlune_lite::testing {
namespace {

constexpr const char* kRootVariable = "VARDLUNE_TEST_NAMESPACE_ROOT";

std::string this_program() {
  std::string self(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  self.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return self;
}

}  // namespace

NamespaceRun run_in_namespace(const std::vector<std::string>& unshare_flags, const std::string& filter,
                              const std::string& root, int tests) {
  NamespaceRun out;
  std::vector<std::string> args = unshare_flags;
  args.push_back("true");
  const auto probe = run_captured("unshare", args);
  const std::string self = this_program();
  if (!probe || !probe->status.success() || self.empty()) return out;
  out.available = true;

  ScopedEnv inside(kRootVariable, root);
  // A child may cover /proc, where the leak checker of a sanitizer build
  // looks for its threads at exit and fails the run for want of it; the
  // same code runs, checked for leaks, in this process's own tests.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  ScopedEnv no_leak_check("ASAN_OPTIONS",
                          std::string(sanitizer == nullptr ? "" : sanitizer) + ":detect_leaks=0");
  args = unshare_flags;
  for (const std::string& arg :
       {self, "--gtest_filter=" + filter, std::string("--gtest_also_run_disabled_tests"),
        std::string("--gtest_color=no")})
    args.push_back(arg);
  const auto child = run_captured("unshare", args);
  if (!child) {
    out.output = child.error().text();
    return out;
  }
  out.output = child->out + child->err;
  const std::string passed = "[  PASSED  ] " + std::to_string(tests) + (tests == 1 ? " test." : " tests.");
  out.passed = child->status.success() && child->out.find(passed) != std::string::npos &&
               child->out.find("[  SKIPPED ]") == std::string::npos;
  return out;
}

std::optional<std::string> namespace_root() {
  const char* root = std::getenv(kRootVariable);
  if (root == nullptr) return std::nullopt;
  return std::string(root);
}

}  // namespace vardlune_lite::testing
