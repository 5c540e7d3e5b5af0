/*
 * Spends an entry budget on files and nested folders, with names, sizes and shape drawn from one
 * random generator. fill_level writes some files, splits what is left among new subfolders and
 * recurses until the depth limit or a small budget turns the remainder into files. Each file and
 * folder costs one entry, so the budget is used up exactly. The order of the random draws
 * determines the tree, so reordering calls changes what a seed produces.
 */
#include "tree_filler.h"

#include <fmt/format.h>

#include <algorithm>

namespace vardlune_lite {
namespace {

// About how many entries a folder of `style` holds with `levels` levels of
// average folders below it.
std::uint64_t capacity(const FolderStyle& style, unsigned levels) {
  // With 2 to 8 files and at most 3 subfolders, own is 6 and fan is 3, so two levels give 6, 24,
  // then 78. The loop stops growing the total past 2^40, which keeps deep styles from overflowing.
  const std::uint64_t own = (style.files_min + style.files_max) / 2 + 1;
  const std::uint64_t fan = (style.subdirs_max + 1) / 2 + 1;
  std::uint64_t total = own;
  for (unsigned i = 0; i < levels && total < (std::uint64_t{1} << 40); ++i) total = total * fan + own;
  return total;
}

}  // namespace

std::string TreeFiller::unique_in(Names& names, std::string_view stem, std::string_view extension) {
  std::string name = fmt::format("{}{}", stem, extension);
  // A failed insert means the name is taken, so "report.pdf" is followed by "report 2.pdf".
  for (unsigned n = 2; !names.insert(name).second; ++n) name = fmt::format("{} {}{}", stem, n, extension);
  return name;
}

std::string TreeFiller::unique(const TreeDir& parent, std::string_view stem, std::string_view extension) {
  return unique_in(names_[parent.rel], stem, extension);
}

void TreeFiller::fill_in(const TreeDir& parent, std::string_view name, std::uint64_t budget,
                         const FolderStyle& style) {
  // The folder itself costs one entry, so a zero budget must not create it.
  if (budget == 0) return;
  fill(dir(parent, name), budget - 1, style);
}

std::vector<std::uint64_t> TreeFiller::split(std::uint64_t total, std::size_t parts) {
  std::vector<std::uint64_t> weights(parts);
  std::uint64_t sum = 0;
  for (auto& weight : weights) sum += weight = std::uint64_t{1} << rng_.below(3);
  std::vector<std::uint64_t> shares(parts);
  std::uint64_t given = 0;
  // Rounding down leaves a remainder that the next loop deals out one by one. A total of 10 with
  // weights 1, 2 and 4 gives 1, 2 and 5, then 2, 3 and 5.
  for (std::size_t i = 0; i < parts; ++i) given += shares[i] = total * weights[i] / sum;
  for (std::size_t i = 0; given < total; i = (i + 1) % parts, ++given) ++shares[i];
  return shares;
}

const FileKind& TreeFiller::pick_kind(std::span<const FileKind> kinds) {
  std::uint64_t total = 0;
  for (const FileKind& kind : kinds) total += kind.weight;
  std::uint64_t point = rng_.below(total);
  for (const FileKind& kind : kinds) {
    if (point < kind.weight) return kind;
    // With weights 3 and 1, point 3 misses the first kind, becomes 0 and selects the second.
    point -= kind.weight;
  }
  return kinds.back();
}

void TreeFiller::files(const TreeDir& dir, std::uint64_t count, const FolderStyle& style, Names& names) {
  std::uint64_t number = rng_.between(1, 9000);
  for (std::uint64_t i = 0; i < count; ++i) {
    const FileKind& kind = pick_kind(style.kinds);
    const std::string_view extension = rng_.pick(kind.extensions);
    std::string name;
    if (kind.numbered) {
      number += rng_.between(1, 3);
      name = unique_in(names, fmt::format("{}{:04}", rng_.pick(kind.stems), number), extension);
    } else {
      name = unique_in(names, rng_.pick(kind.stems), extension);
    }
    const bool empty = rng_.chance(kind.empty_per_mille);
    writer_.file(dir, name, empty ? 0 : rng_.log_between(kind.min_size, kind.max_size));
  }
}

void TreeFiller::fill_level(const TreeDir& dir, std::uint64_t budget, unsigned depth,
                            const FolderStyle& style) {
  if (budget == 0) return;
  Names local;
  // The top folder shares its name set with unique(), so names handed out there are not reused;
  // deeper folders are new and need only a local set.
  Names& names = depth == 0 ? names_[dir.rel] : local;
  if (depth >= style.max_depth || budget <= style.files_min + 1) {
    files(dir, budget, style, names);
    return;
  }
  // Holding back one entry leaves at least one for a subfolder.
  const std::uint64_t file_count = std::min(rng_.between(style.files_min, style.files_max), budget - 1);
  files(dir, file_count, style, names);
  std::uint64_t rest = budget - file_count;
  // Wider than usual when the levels left below could not hold the rest, so
  // that no folder at the deepest level ends up with thousands of files.
  const std::uint64_t room = capacity(style, style.max_depth - depth - 1);
  // The division rounds up: a rest of 200 with room for 24 asks for at least 9 folders. The cap at
  // rest lets every folder be paid for.
  const std::uint64_t folder_count =
      std::min(std::max(rng_.between(1, style.subdirs_max), (rest + room - 1) / room), rest);
  rest -= folder_count;
  for (const std::uint64_t part : split(rest, folder_count)) {
    const TreeDir sub = writer_.dir(dir, unique_in(names, rng_.pick(style.folder_names), {}));
    fill_level(sub, part, depth + 1, style);
  }
}

}  // namespace vardlune_lite
