// The bulk reads behind search and insights: everything one workspace's
// search indexes, and what one team's insights are computed from.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/activity.hpp"
#include "core/model/desk.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/model/workspace.hpp"

namespace wenlo {

class Store;

struct TeamHistory {
  std::vector<Issue> issues;  // archived ones included
  std::vector<Activity> activities;  // oldest first
  std::vector<Cycle> cycles;  // latest start first
  std::map<std::string, StateKind> state_kinds;  // column id to kind
  std::vector<WorkflowState> columns;  // board order; moves name their column
  std::map<std::string, std::uint64_t> cycle_done;  // cycle id to its finished tasks
};

// Operations on the store handle, each taking its lock itself.
// Tasks, projects, live comments and undismissed notes of the workspace, in that order.
Result<std::vector<SearchDocument>> load_search_corpus(const Store& store, std::string_view workspace_id);
// The same items in the same order, each handed to `visit` as it is read.
Status scan_search_corpus(const Store& store, std::string_view workspace_id,
                          const std::function<void(const SearchDocumentView&)>& visit);
// From now on the store's connection notes which searched items its writes
// change; what it noted so far is forgotten. Other connections' writes are
// never noted: `data_version` tells of those.
Status watch_search_changes(const Store& store);
// The items changed since the last call (or the watch began), each once,
// and forgets them; none when it cannot tell which (a team's key, a
// person's name, a task moved to another workspace, or too many changes).
Result<std::optional<std::vector<SearchItemRef>>> take_search_changes(const Store& store);
// The named items of the workspace as they stand (a task's comments come
// with the task); those gone or elsewhere are not visited.
Status scan_search_items(const Store& store, std::string_view workspace_id, const std::vector<SearchItemRef>& items,
                         const std::function<void(const SearchDocumentView&)>& visit);

}  // namespace wenlo
