#include "shell/builtins.h"

#include <gtest/gtest.h>

#include "policy/builtin_catalogue.h"

namespace vardlune_lite {
namespace {

// The shell's table keeps only the operations the catalogue names, so one
// that is provided but not catalogued would be dropped without a word and
// answer as an unknown command.
TEST(Builtins, EveryProvidedOperationIsCatalogued) {
  std::size_t provided = 0;
  for (const auto table : {window_builtins(), path_builtins()}) {
    for (const BuiltinEntry& entry : table) {
      ++provided;
      const auto row = find_builtin(entry.command);
      ASSERT_TRUE(row.has_value()) << entry.command << " is not in the catalogue";
      const BuiltinTarget* target = find_builtin_target(entry.command);
      ASSERT_NE(target, nullptr) << entry.command;
      EXPECT_EQ(target->run, entry.run) << entry.command;
      EXPECT_EQ(target->group, row->group) << entry.command;
    }
  }
  EXPECT_GT(provided, 0u);
}

}  // namespace
}  // namespace vardlune_lite
