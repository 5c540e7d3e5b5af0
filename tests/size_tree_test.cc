// The size tree: what the scan keeps of every folder it walked, how the
// bound cuts it, and how the option and the CLI flag ask for it.
#include "scan/size_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "scan/scan.h"
#include "support/temp_tree.h"

namespace vardlune_lite {
namespace {

using testing::ScopedEnv;
using testing::StubPath;
using testing::TempTree;

// Counts the node itself as well, so a lone root gives 1 and the comparison with kSizeTreeMaxNodes
// includes the root.
std::size_t count_nodes(const SizeTreeNode& node) {
  std::size_t count = 1;
  for (const SizeTreeNode& child : node.children) count += count_nodes(child);
  return count;
}

// What every node promises, whatever the tree: sums, order, paths, leaves.
void expect_consistent(const SizeTreeNode& node) {
  // A plain sum that wraps on overflow, so this check suits only trees whose totals fit in 64
  // bits.
  std::uint64_t kept = 0;
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    const SizeTreeNode& child = node.children[i];
    kept += child.bytes;
    EXPECT_GT(child.bytes, 0u) << child.path;
    EXPECT_EQ(child.path, node.path + "/" + child.name);
    if (i > 0) {
      const SizeTreeNode& prev = node.children[i - 1];
      // Larger first, equal sizes by path. The path test is <= rather than < because two different
      // names can become the same text once their invalid bytes are replaced.
      EXPECT_TRUE(prev.bytes > child.bytes || (prev.bytes == child.bytes && prev.path <= child.path))
          << prev.path << " before " << child.path;
    }
    expect_consistent(child);
  }
  // Only a Dir breaks its bytes down. A file has nothing below it and a measured folder is known
  // by its total alone, so neither may carry children or a remainder.
  if (node.kind != SizeTreeKind::Dir) {
    EXPECT_TRUE(node.children.empty()) << node.path;
    EXPECT_EQ(node.other_bytes + node.other_count, 0u) << node.path;
  } else {
    // Cutting children must not lose bytes: a folder of 735 bytes whose kept children hold 590 has
    // to report the other 145 in other_bytes.
    EXPECT_EQ(node.bytes, kept + node.other_bytes) << node.path;
  }
}

// Depth first, a node before its children, so of two siblings with the same path the earlier one
// is found. The pointer leads into the tree of `root` and dies with it.
const SizeTreeNode* find_node(const SizeTreeNode& root, const std::string& path) {
  if (root.path == path) return &root;
  for (const SizeTreeNode& child : root.children) {
    if (const SizeTreeNode* found = find_node(child, path)) return found;
  }
  return nullptr;
}

// A temp home; the stand-in `du` reports 4 KiB for every folder.
class SizeTreeScan : public ::testing::Test {
 protected:
  // The stub answers in KiB, so its 4 appears as 4096 bytes wherever a folder is measured whole.
  SizeTreeScan() : home_env_("HOME", home_.root()) { stubs_.stub("du", "printf '4\\t.\\n'"); }

  // Builds the report with a stop flag that nothing sets. EXPECT_TRUE lets the test go on after a
  // failed scan, so value_or supplies a default report where reading the missing value would be
  // undefined.
  ScanReport scan(ScanOptions options = {}, unsigned threads = 1) {
    auto report = build_scan_report(options, std::make_shared<std::atomic<bool>>(false), nullptr, threads);
    EXPECT_TRUE(report.has_value());
    return report.value_or(ScanReport{});
  }
  ScanReport scan_tree(std::optional<std::uint64_t> max_depth = std::nullopt) {
    // The fields are given by position: the first stays unset, the second is the depth limit and
    // the third asks for the tree.
    return scan(ScanOptions{std::nullopt, max_depth, true});
  }

  // Members are initialised in this order, and home_env_ reads home_.root() in the constructor, so
  // home_ must stay declared before it.
  TempTree home_;
  ScopedEnv home_env_;
  StubPath stubs_;
};

TEST_F(SizeTreeScan, NodesByTable) {
  home_.file("Documents/report.pdf", 3000);
  home_.file("Documents/draft.txt", 1000);
  home_.file("Documents/sub/c.bin", 2000);
  home_.file("Documents/sub/d.bin", 2000);  // a tie: ranked by path
  home_.file("Documents/empty.txt", 0);     // counted among the others, never a node
  home_.dir("Documents/nothing");           // nor is an empty folder
  home_.file("notes.txt", 500);
  home_.file("code/app/node_modules/pkg/index.js", 99999);  // measured whole: 4096 bytes
  home_.file("code/app/main.c", 10);
  home_.symlink("/", "code/root-link");           // not counted, not a child
  home_.file("Library/Preferences/x.plist", 10);  // skipped by the scope: nowhere
  const ScanReport r = scan_tree();
  ASSERT_TRUE(r.size_tree.has_value());
  const SizeTreeNode& root = *r.size_tree;
  expect_consistent(root);
  EXPECT_EQ(root.path, home_.root());
  // The tree and the totals describe the same walk, so they must agree exactly, including the
  // bytes of folders that were measured instead of walked.
  EXPECT_EQ(root.bytes, r.total_bytes);
  EXPECT_EQ(root.files, r.total_files);
  ASSERT_EQ(r.roots.size(), 1u);
  EXPECT_EQ(root.bytes, r.roots[0].bytes);

  // The home's 12606 bytes are 8000 in Documents, 4106 in code and 500 in notes.txt, and its 7
  // files are 5, 1 and 1. The empty file still counts among the 5, while node_modules adds 4096
  // bytes and no files.
  const struct {
    std::string path;  // relative; "" is the home folder
    std::string kind;
    std::uint64_t bytes;
    std::uint64_t files;
    std::vector<std::string> children;
    std::uint64_t other_bytes;
    std::uint64_t other_count;
  } rows[] = {
      {"", "dir", 12606, 7, {"Documents", "code", "notes.txt"}, 0, 1},  // Library counts nothing
      {"Documents", "dir", 8000, 5, {"sub", "report.pdf", "draft.txt"}, 0, 2},
      {"Documents/sub", "dir", 4000, 2, {"c.bin", "d.bin"}, 0, 0},
      {"Documents/sub/d.bin", "file", 2000, 1, {}, 0, 0},
      {"code", "dir", 4106, 1, {"app"}, 0, 0},
      {"code/app", "dir", 4106, 1, {"node_modules", "main.c"}, 0, 0},
      {"code/app/node_modules", "measured", 4096, 0, {}, 0, 0},
      {"notes.txt", "file", 500, 1, {}, 0, 0},
  };
  for (const auto& row : rows) {
    // The home itself is looked up by its root path, since its row has no relative part to append.
    const std::string path = row.path.empty() ? home_.root() : home_.path(row.path);
    const SizeTreeNode* node = find_node(root, path);
    // ASSERT ends the whole test here, because the checks that follow dereference the node.
    ASSERT_NE(node, nullptr) << row.path;
    EXPECT_EQ(kind_text(node->kind), row.kind) << row.path;
    EXPECT_EQ(node->bytes, row.bytes) << row.path;
    EXPECT_EQ(node->files, row.files) << row.path;
    std::vector<std::string> names;
    for (const SizeTreeNode& child : node->children) names.push_back(child.name);
    EXPECT_EQ(names, row.children) << row.path;
    EXPECT_EQ(node->other_bytes, row.other_bytes) << row.path;
    EXPECT_EQ(node->other_count, row.other_count) << row.path;
  }
  // Library shows only as the single item in the home's other_count; it must not have a node.
  EXPECT_EQ(find_node(root, home_.path("Library")), nullptr);
}

// The 20 largest children of a folder stay; beyond them only what holds at
// least 0.1% of the home; the rest is summed in the folder's other*.
TEST_F(SizeTreeScan, EachFolderKeepsItsLargestAndWhatHasAShare) {
  // The home holds 1,000,000 + 60,435 + 735 = 1,061,170 bytes, so a 0.1% share is about 1061.
  // Files of 2000 to 2029 bytes pass it and all 30 stay; files of 10 to 39 bytes do not, so only
  // the 20 largest of them stay.
  home_.file("big.img", 1'000'000);
  for (int i = 0; i < 30; ++i)
    home_.file("large/f" + std::to_string(i), 2000 + static_cast<std::uint64_t>(i));
  for (int i = 0; i < 30; ++i) home_.file("small/f" + std::to_string(i), 10 + static_cast<std::uint64_t>(i));
  const ScanReport r = scan_tree();
  ASSERT_TRUE(r.size_tree.has_value());
  expect_consistent(*r.size_tree);
  const SizeTreeNode* large = find_node(*r.size_tree, home_.path("large"));
  const SizeTreeNode* small = find_node(*r.size_tree, home_.path("small"));
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(large->children.size(), 30u);  // each is more than 0.1% of the home
  EXPECT_EQ(large->other_count, 0u);
  ASSERT_EQ(small->children.size(), 20u);
  // Sizes grow with the number in the name: f29 has 39 bytes and comes first, f10 has 20 and is
  // the last one kept.
  EXPECT_EQ(small->children.front().name, "f29");
  EXPECT_EQ(small->children.back().name, "f10");
  EXPECT_EQ(small->other_count, 10u);
  EXPECT_EQ(small->other_bytes, 145u);  // 10 + 11 + ... + 19
}

TEST_F(SizeTreeScan, NamesThatAreNotUtf8AreReplacedAndStillOrdered) {
  home_.file("Documents/bad\xFFname", 700);
  home_.file("Documents/\xFE", 500);
  home_.file("Documents/\xFD", 500);  // same text as the one above: ranked by bytes
  const ScanReport r = scan_tree();
  ASSERT_TRUE(r.size_tree.has_value());
  expect_consistent(*r.size_tree);
  const SizeTreeNode* docs = find_node(*r.size_tree, home_.path("Documents"));
  ASSERT_NE(docs, nullptr);
  ASSERT_EQ(docs->children.size(), 3u);
  EXPECT_EQ(docs->children[0].name, "bad\xEF\xBF\xBDname");
  // The path is made from the replaced name too, so it is text for display and no longer opens the
  // file on disk.
  EXPECT_EQ(docs->children[0].path, home_.path("Documents/bad\xEF\xBF\xBDname"));
  EXPECT_EQ(docs->children[1].name, "\xEF\xBF\xBD");
  EXPECT_EQ(docs->children[2].name, "\xEF\xBF\xBD");
  EXPECT_NE(to_json(r).find("\"name\":\"bad\xEF\xBF\xBDname\""), std::string::npos);
}

// Asked for, the tree is one key more at the end; every other byte stays.
TEST_F(SizeTreeScan, ReportIsUnchangedButForTheLastKey) {
  home_.file("Documents/a", 10);
  home_.file("code/.git/HEAD", 41);
  // Takes the report by value so that it can clear the two fields that depend on the clock;
  // otherwise two scans of the same folder would differ.
  const auto json_of = [](ScanReport r) {
    r.scanned_at_epoch_ms = 0;
    r.duration_ms = 0;
    return to_json(r);
  };
  const std::string without = json_of(scan());
  const std::string with = json_of(scan_tree());
  EXPECT_EQ(without.find("sizeTree"), std::string::npos);
  // Drops the report's closing brace and puts the new key in its place. Everything before that
  // point must then match byte for byte.
  const std::string stem = without.substr(0, without.size() - 1) + ",\"sizeTree\":{";
  ASSERT_EQ(with.substr(0, stem.size()), stem);
  const auto tree = nlohmann::json::parse(with)["sizeTree"];
  // The root node is named after the last component of the home path, not after the whole path.
  EXPECT_EQ(tree["name"], home_.root().substr(home_.root().rfind('/') + 1));
  std::vector<std::string> keys;
  for (const auto& [key, value] : tree.items()) keys.push_back(key);
  // nlohmann sorts the keys it reads; the writer's order shows in the text.
  EXPECT_NE(with.find(R"(,"kind":"dir","children":[)"), std::string::npos);
  EXPECT_EQ(keys.size(), 8u);
  // One brace closes the tree and the other the report, which shows that no key follows sizeTree.
  EXPECT_EQ(with.substr(with.size() - 2), "}}");
}

TEST_F(SizeTreeScan, DepthLimitLeavesDeeperFoldersWhole) {
  home_.file("a/b/c/deep.bin", 5000);
  // With a limit of 2, a and a/b are reached but c is not. Both therefore hold 0 bytes, and a
  // folder of 0 bytes gets no node.
  const ScanReport r = scan_tree(2);
  ASSERT_TRUE(r.size_tree.has_value());
  expect_consistent(*r.size_tree);
  const SizeTreeNode* b = find_node(*r.size_tree, home_.path("a/b"));
  ASSERT_EQ(b, nullptr);  // at the depth limit nothing below is read, so it holds 0 bytes
  EXPECT_EQ(r.size_tree->bytes, 0u);
  // The one item is a; b lies inside it and is not counted again in the home.
  EXPECT_EQ(r.size_tree->other_count, 1u);
}

TEST(SizeTreeOptions, Decoding) {
  const struct {
    const char* json;
    bool ok;
    bool size_tree;
    // Compared only when ok is false; size_tree is compared only when ok is true.
    const char* error;
  } rows[] = {
      {"{}", true, false, ""},
      {R"({"sizeTree":null})", true, false, ""},
      {R"({"sizeTree":false})", true, false, ""},
      {R"({"sizeTree":true})", true, true, ""},
      {R"({"maxEntries":5,"sizeTree":true})", true, true, ""},
      {"[5,6]", true, false, ""},
      {R"({"sizeTree":1})", false, false, "invalid type: integer `1`, expected a boolean"},
      {R"({"sizeTree":"true"})", false, false, "invalid type: string \"true\", expected a boolean"},
      {R"({"sizeTree":[]})", false, false, "invalid type: sequence, expected a boolean"},
      {R"({"sizeTree":{}})", false, false, "invalid type: map, expected a boolean"},
      {R"({"sizeTree":0.5})", false, false, "invalid type: floating point `0.5`, expected a boolean"},
      {R"({"maxDepth":-1,"sizeTree":true})", false, false, "invalid value: integer `-1`, expected u64"},
  };
  for (const auto& row : rows) {
    // A null sizeTree counts as absent, and the list form [5,6] leaves the tree off. Any other
    // type is refused rather than converted, so 1 and "true" do not mean true.
    const auto options = decode_scan_options(nlohmann::json::parse(row.json));
    ASSERT_EQ(options.has_value(), row.ok) << row.json;
    if (options) {
      EXPECT_EQ(options->size_tree, row.size_tree) << row.json;
    } else {
      EXPECT_EQ(options.error(), row.error) << row.json;
    }
  }
}

// The builder alone, fed the way a scan feeds it.

SizeTreeNode build(const std::function<void(SizeTreeBuilder&)>& feed) {
  // Depth 0 is the home /h itself and depth 1 its direct children. The feed passes only depth and
  // name, so a folder has to be added before what it contains.
  SizeTreeBuilder builder("/h");
  feed(builder);
  return builder.finish();
}

// Puts the tree into an otherwise default report so that the real writer turns it into text.
// Comparing two such texts covers every field written, and their order, at once.
std::string tree_json(const SizeTreeNode& node) {
  ScanReport report;
  report.size_tree = node;
  return to_json(report);
}

// Far more candidates than the bound: four levels of 20 folders, 160,000
// files, every one among the 20 largest of its folder.  The tree holds
// 20,000 nodes, and nothing it left out is larger than anything it kept.
TEST(SizeTreeBuilder, WholeTreeIsBoundedLargestFirst) {
  std::map<std::string, std::uint64_t> all;  // every node's path and bytes
  // Counts files across all folders, so that sizes vary from one folder to the next instead of
  // repeating the same 20 values.
  std::uint64_t next = 0;
  const SizeTreeNode root = build([&](SizeTreeBuilder& b) {
    for (int x = 0; x < 20; ++x) {
      const std::string a = "/h/a" + std::to_string(x);
      b.add_folder(1, "a" + std::to_string(x));
      for (int y = 0; y < 20; ++y) {
        const std::string bb = a + "/b" + std::to_string(y);
        b.add_folder(2, "b" + std::to_string(y));
        for (int z = 0; z < 20; ++z) {
          const std::string c = bb + "/c" + std::to_string(z);
          b.add_folder(3, "c" + std::to_string(z));
          for (int f = 0; f < 20; ++f) {
            // Spreads the sizes over 1 to 1009 in a fixed, scattered order: the first file gets
            // 7919 % 1009 + 1 = 857 bytes and the second 704.
            const std::uint64_t bytes = (++next * 7919) % 1009 + 1;
            b.add_file(4, "f" + std::to_string(f), bytes);
            const std::string file = c + "/f" + std::to_string(f);
            all[file] = bytes;
            // Keeps an independent sum for each of the three folders above the file, to hold
            // against what the builder kept.
            for (const std::string* dir : {&a, &bb, &c}) all[*dir] += bytes;
          }
        }
      }
    }
  });
  expect_consistent(root);
  EXPECT_EQ(count_nodes(root), kSizeTreeMaxNodes);
  // Files that lost their node are still counted in the totals of the folders above them.
  EXPECT_EQ(root.files, 160000u);
  std::set<std::string> kept;
  std::uint64_t smallest_kept = UINT64_MAX;
  // A std::function rather than auto, because the lambda has to call itself by name.
  std::function<void(const SizeTreeNode&)> walk = [&](const SizeTreeNode& n) {
    for (const SizeTreeNode& c : n.children) {
      kept.insert(c.path);
      smallest_kept = std::min(smallest_kept, c.bytes);
      walk(c);
    }
  };
  walk(root);
  for (const auto& [path, bytes] : all) {
    // Strictly larger: nodes of exactly the smallest kept size may fall on either side of the cut,
    // so nothing is demanded of them.
    if (bytes > smallest_kept) {
      EXPECT_TRUE(kept.contains(path)) << path << " " << bytes;
    }
  }
}

// A measure that answers late, or answers out of order, gives the same tree
// as one that answers at once.
TEST(SizeTreeBuilder, LateMeasuresGiveTheSameTree) {
  // Makes one feed for each mode. The calls that add items are the same in both; only the moment
  // and order of the answers differ.
  const auto feed = [](bool late) {
    return [late](SizeTreeBuilder& b) {
      std::vector<std::pair<std::size_t, std::optional<std::uint64_t>>> answers;
      std::size_t id = 0;
      for (int p = 0; p < 40; ++p) {
        b.add_folder(1, "p" + std::to_string(p));
        for (int m = 0; m < 3; ++m) {
          b.add_measured(2, "m" + std::to_string(m), id);
          // The third measure in each folder gets no size, as when measuring fails. The others
          // vary: p = 7 and m = 1 gives 4096 * (2 + 1) = 12288, and p = 0 and m = 0 gives 0.
          const std::optional<std::uint64_t> size =
              m == 2 ? std::nullopt
                     : std::optional<std::uint64_t>(4096 * static_cast<std::uint64_t>(p % 5 + m));
          if (late) {
            answers.emplace_back(id, size);
          } else {
            b.measured(id, size);
          }
          ++id;
          // The walk moves on to a sibling with 25 files, more than the 20 a folder is sure to
          // keep, so folders are being cut while late answers are still open.
          b.add_folder(2, "src" + std::to_string(m));
          for (int f = 0; f < 25; ++f)
            b.add_file(3, "f" + std::to_string(f), static_cast<std::uint64_t>(f * p));
        }
      }
      EXPECT_EQ(b.backlog() > 0, late);
      // The last question is answered first. In the prompt mode the list is empty and nothing
      // happens here.
      std::ranges::reverse(answers);
      for (const auto& [answer_id, size] : answers) b.measured(answer_id, size);
      // Every id has been answered by now, failures included, so nothing may be pending when
      // build() calls finish().
      EXPECT_EQ(b.backlog(), 0u);
    };
  };
  const SizeTreeNode at_once = build(feed(false));
  expect_consistent(at_once);
  EXPECT_EQ(tree_json(build(feed(true))), tree_json(at_once));
}

TEST(SizeTreeBuilder, HomeThatIsAFileIsOneFileNode) {
  // Depth 0 stands for the home itself, so the file takes the root's place instead of becoming its
  // child.
  const SizeTreeNode root = build([](SizeTreeBuilder& b) { b.add_file(0, "h", 77); });
  EXPECT_EQ(root.kind, SizeTreeKind::File);
  EXPECT_EQ(root.bytes, 77u);
  EXPECT_EQ(root.files, 1u);
  EXPECT_EQ(root.name, "h");
  EXPECT_EQ(root.path, "/h");
}

// Deeper than the tree goes, bytes still count in the deepest node kept.
TEST(SizeTreeBuilder, VeryDeepChainsStopAtTheTreesDepth) {
  // Goes 50 folders past the limit, with the only file below the last of them.
  const std::uint64_t depth = kSizeTreeMaxDepth + 50;
  const SizeTreeNode root = build([&](SizeTreeBuilder& b) {
    for (std::uint64_t d = 1; d <= depth; ++d) b.add_folder(d, "d");
    b.add_file(depth + 1, "leaf", 9);
  });
  expect_consistent(root);
  std::uint64_t levels = 0;
  const SizeTreeNode* node = &root;
  // Each kept folder has a single child, so following the first one walks the whole chain.
  while (!node->children.empty()) {
    node = &node->children.front();
    ++levels;
  }
  EXPECT_EQ(levels, kSizeTreeMaxDepth);
  EXPECT_EQ(node->bytes, 9u);
  EXPECT_EQ(node->other_bytes, 9u);
  // Everything cut below the deepest node counts as one item there, not as one for each lost
  // level.
  EXPECT_EQ(node->other_count, 1u);
}

TEST(SizeTreeBuilder, SaturatedTotalsKeepTheirSums) {
  const SizeTreeNode root = build([](SizeTreeBuilder& b) {
    b.add_file(1, "a", UINT64_MAX - 5);
    b.add_file(1, "b", 100);
  });
  // The true sum would wrap round to 94, so the total has to stop at the maximum.
  // expect_consistent is not used here because its own sum would wrap.
  EXPECT_EQ(root.bytes, UINT64_MAX);
  ASSERT_EQ(root.children.size(), 2u);
  // Both children were kept, so nothing is left over, even though the total no longer equals their
  // sum.
  EXPECT_EQ(root.other_bytes, 0u);
}

}  // namespace
}  // namespace vardlune_lite
