/*
 * Registers the `trash` subcommand, which judges paths, asks, and moves the approved ones to the
 * Trash. judge() sorts the paths into refusals and approved items, the callback gets a
 * confirmation from --yes or the terminal, and move() sends only the approved paths and merges the
 * outcomes back into the order typed. Judged carries the state between these steps, and move()
 * empties its refusals, so it can be used once. Nothing is moved before the judging and the
 * confirmation are over.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <iostream>

#include "base/locations.h"
#include "cleanup/move_to_trash.h"
#include "cleanup/trash_validation.h"
#include "cli/cli.h"
#include "cli/readable.h"
#include "cli/terminal_text.h"
#include "config/confirmation_token.h"
#include "rules/cache_rules.h"
#include "rules/home_layout.h"
#include "scan/measure.h"

namespace vardlune_lite::cli {
namespace {

// Where items may come from, from the tables that decide it, so that a
// refusal tells the user what would have been accepted.
std::string accepted_items_text() {
  // These views point into home_roots, so they are taken only once that vector is complete: a
  // reallocation while it grows could move short strings and leave the views dangling.
  std::vector<std::string_view> roots;
  std::vector<std::string> home_roots;
  for (const std::string_view root : kPersonalFileRoots) home_roots.push_back(fmt::format("~/{}", root));
  roots.assign(home_roots.begin(), home_roots.end());
  std::string text = "Only these may be moved to the Trash:\n  files at any depth below " + either_of(roots);
  text += ";\n  these cache folders, each as a whole:";
  // Measured from the last newline, as the text already holds several lines.
  std::size_t column = text.size() - text.rfind('\n');
  for (const HomeFolder& row : kHomeLayout) {
    if (!row.has(kApprovedCache)) continue;
    std::string path = "~";
    for (const std::string_view part : row.parts()) {
      path += '/';
      // A part that stands for any name is shown as a placeholder, since the marker itself would
      // mean nothing to the user.
      path += part == kAnyName ? std::string_view("<an app's own cache>") : part;
    }
    // Wraps before a path that would pass 100: at column 95 a path of 10 characters makes 106, so
    // it starts a new line, where column becomes 3 and then 14. Paths are never split.
    if (column + path.size() + 1 > 100) {
      text += "\n   ";
      column = 3;
    }
    text += ' ' + path;
    column += path.size() + 1;
  }
  return text + "\n";
}

// An approved item's size, for the question: a file's length, a folder's
// measure; nothing when it cannot be had.
std::optional<std::uint64_t> approved_size(const ApprovedItem& item) {
  // Uses the path from the verdict, not the one typed. A folder's own st_size says nothing of its
  // contents, so it has to be measured.
  if (item.type == S_IFDIR) return measure_directory(item.path);
  struct stat st {};
  if (::lstat(item.path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

// Enter alone, end of input and any answer not listed below count as no.
bool confirmed_on_terminal(std::size_t approved, std::optional<std::uint64_t> bytes) {
  std::cout << fmt::format("Move {}{} to the Trash? Nothing is deleted. [y/N] ",
                           count_of(approved, "approved item"),
                           bytes ? fmt::format(" ({})", human_size(*bytes)) : std::string())
            << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

// `refusals` has one slot per path, in the order typed; an empty slot stands for the next entry of
// `approved`. move() relies on this pairing, so the two must be filled together.
struct Judged {
  std::vector<std::optional<TrashResult>> refusals;  // per path: set when refused here
  std::vector<std::string> approved;                 // the paths as given
  std::optional<std::uint64_t> bytes = 0;            // of the approved items, when all were sized
};

// Judges every path before anything is asked or moved; with `show`, prints
// each verdict (and, with `measure`, each approved item's size).
Judged judge(const std::optional<std::string>& home, const std::vector<std::string>& paths, bool show,
             bool measure) {
  Judged judged;
  for (const std::string& path : paths) {
    // Without a home folder no path can be judged, so each one is refused with the same message
    // and takes the ordinary route for refusals.
    const auto verdict =
        home ? approve_trash_path(*home, path)
             : std::expected<ApprovedItem, std::string>(std::unexpected("could not find home directory"));
    if (!verdict) {
      judged.refusals.push_back(TrashResult{path, verdict.error(), std::nullopt});
      if (show) {
        std::cout << fmt::format("  refused   {}\n            {}\n", terminal_text(path),
                                 terminal_text(verdict.error()));
      }
      continue;
    }
    judged.refusals.push_back(std::nullopt);
    judged.approved.push_back(path);
    const auto size = measure ? approved_size(*verdict) : std::nullopt;
    // One unknown size makes the total unknown for good: 100, then unknown, then 50 leaves it
    // unset, not 150, so the question omits the size instead of understating it. With `measure`
    // off, the first approved item unsets it.
    judged.bytes = size && judged.bytes ? std::optional(*judged.bytes + *size) : std::nullopt;
    if (show) {
      std::cout << fmt::format("  approved  {}{}\n            -> {}\n", terminal_text(path),
                               size ? fmt::format("  ({})", human_size(*size)) : std::string(),
                               terminal_text(verdict->path));
    }
  }
  return judged;
}

// The move itself, as the command does it for the page; refused paths were
// never sent, so their results are the refusals judged here.
std::expected<std::vector<TrashResult>, std::string> move(const std::optional<std::string>& home,
                                                          Judged& judged) {
  // Checked on the approved count alone, before a mover is made; a returned text is the reason for
  // refusing the whole request.
  if (auto refusal = check_trash_request(kConfirmationToken, judged.approved.size())) {
    return std::unexpected(*refusal);
  }
  std::expected<std::vector<TrashResult>, std::string> moved;
  try {
    const auto mover = make_platform_trash_mover();
    // An exception from here becomes an error for the caller to print, with exit status 1, instead
    // of ending the program.
    moved = move_paths_job(home, judged.approved, *mover);
  } catch (const std::exception& e) {
    return std::unexpected(std::string("trash task failed: ") + e.what());
  }
  if (!moved) return moved;
  std::vector<TrashResult> results;
  auto next = moved->begin();
  // Needs one result per approved path, in order. For A, B, C with B refused, `moved` holds A and
  // C: A takes the first, B its own refusal, C the second. `next` advances only on empty slots.
  for (auto& refusal : judged.refusals) results.push_back(refusal ? std::move(*refusal) : std::move(*next++));
  return results;
}

void print_results(const std::vector<TrashResult>& results) {
  for (const TrashResult& result : results) {
    const std::string path = terminal_text(result.path);
    // `error` is dereferenced only when the result is not ok; a note may accompany either outcome.
    std::cout << (result.ok() ? fmt::format("moved     {}\n", path)
                              : fmt::format("not moved {}: {}\n", path, terminal_text(*result.error)));
    // What could not be verified about a move (the Trash not listable, say).
    if (result.note) std::cout << fmt::format("          {}\n", terminal_text(*result.note));
  }
}

}  // namespace

void add_trash_command(CLI::App& app, int& exit_code) {
  auto* sub = app.add_subcommand("trash", "Move up to three approved items to the Trash (never deletes).");
  struct Flags {
    std::vector<std::string> paths;
    bool yes = false;
    bool json = false;
  };
  // Shared with the callback, which runs during parsing, after this function has returned.
  auto flags = std::make_shared<Flags>();
  sub->add_option("PATH", flags->paths,
                  "Items to move: files below Desktop, Downloads or Movies, or approved cache folders")
      ->required();
  sub->add_flag("--yes,-y", flags->yes, "Do not ask; for scripts");
  sub->add_flag("--json", flags->json, "Print the results (one per path, in order) as JSON");
  sub->footer(
      accepted_items_text() +
      "Each path is judged first; the approved ones, with their sizes, are then moved after you answer\n"
      "y (or at once with --yes).  Refused paths are never sent.  Exit status: 0 every item was moved,\n"
      "1 some item was not moved or nothing was confirmed, 2 usage error or not on a terminal without "
      "--yes.");
  sub->callback([flags, &exit_code] {
    // Tested on all paths typed, refused ones included, before any is judged.
    if (flags->paths.size() > kMaxTrashPaths) {
      std::cerr << fmt::format("vardlune trash: at most {} paths per request; nothing was moved\n",
                               kMaxTrashPaths);
      exit_code = 2;
      return;
    }
    const auto home = find_home();
    const bool show = !flags->json;
    // Sizes serve only the listing and the question, so with --yes or --json the possibly slow
    // measuring of folders is skipped.
    Judged judged = judge(home, flags->paths, show, show && !flags->yes);
    if (show && judged.approved.size() < flags->paths.size()) std::cout << accepted_items_text();
    std::expected<std::vector<TrashResult>, std::string> results;
    // With nothing approved there is no question and no need for a terminal: the refusals become
    // the results, and the status is 1 even in a script without --yes.
    if (judged.approved.empty()) {
      results = std::vector<TrashResult>();
      for (auto& refusal : judged.refusals) results->push_back(std::move(*refusal));
      if (show) std::cout << "Nothing to move: every path was refused.\n";
    } else {
      if (!flags->yes) {
        // Asked of standard input, where the answer would come from; a pipe must not be able to
        // supply the "y".
        if (::isatty(STDIN_FILENO) == 0) {
          std::cerr << "vardlune trash: not on a terminal; pass --yes to confirm. Nothing was moved.\n";
          exit_code = 2;
          return;
        }
        if (!confirmed_on_terminal(judged.approved.size(), judged.bytes)) {
          std::cout << "Nothing was moved.\n";
          exit_code = 1;
          return;
        }
      }
      results = move(home, judged);
    }
    if (!results) {
      std::cerr << "vardlune trash: " << terminal_text(results.error()) << '\n';
      exit_code = 1;
      return;
    }
    // Both forms end alike: 0 only when every item was moved.
    exit_code = std::ranges::all_of(*results, &TrashResult::ok) ? 0 : 1;
    // JSON is printed even when every path was refused. The readable list is left out then, as
    // judge() has already shown each refusal.
    if (flags->json) {
      std::cout << to_json(*results) << '\n';
    } else if (!judged.approved.empty()) {
      print_results(*results);
    }
  });
}

}  // namespace vardlune_lite::cli
