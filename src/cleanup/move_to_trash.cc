#include "cleanup/move_to_trash.h"

#include <nlohmann/json.hpp>

#include "config/confirmation_token.h"
#include "scan/locations.h"

namespace vardlune_lite {

std::string to_json(const std::vector<TrashResult>& results) {
  // ordered_json keeps the keys in the order the page expects: path, ok, error.
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const TrashResult& result : results) {
    nlohmann::ordered_json entry;
    entry["path"] = result.path;
    entry["ok"] = result.ok();
    entry["error"] = result.error ? nlohmann::ordered_json(*result.error) : nlohmann::ordered_json(nullptr);
    array.push_back(std::move(entry));
  }
  // A path from outside the page need not be UTF-8; replace rather than throw.
  return array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<std::string> check_trash_request(std::string_view confirmation, std::size_t path_count) {
  if (!confirmation_token_matches(confirmation)) return "confirmation token is required";
  if (path_count < 1 || path_count > kMaxTrashPaths) return "trash request must contain 1-3 paths";
  return std::nullopt;
}

std::expected<std::vector<TrashResult>, std::string> move_paths_job(const std::optional<std::string>& home,
                                                                    const std::vector<std::string>& paths,
                                                                    TrashMover& mover) {
  if (!home) return std::unexpected(std::string("could not find home directory"));
  std::vector<TrashResult> results;
  results.reserve(paths.size());
  // One path at a time, each judged afresh: a path named twice finds its
  // item gone the second time and fails on its own.
  for (const std::string& path : paths) {
    TrashResult result{path, std::nullopt};
    const auto item = approve_trash_path(*home, path);
    if (!item) {
      result.error = item.error();
    } else if (auto moved = mover.move_to_trash(*item); !moved) {
      result.error = std::move(moved.error());
    }
    results.push_back(std::move(result));
  }
  return results;
}

std::expected<std::vector<TrashResult>, std::string> move_paths_job(const std::vector<std::string>& paths,
                                                                    TrashMover& mover) {
  return move_paths_job(find_home(), paths, mover);
}

}  // namespace vardlune_lite
