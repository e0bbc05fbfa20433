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

#include "core/messages/results_tools.hpp"
#include "core/model/activity.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/model/workspace.hpp"

namespace wenlo {

// One searchable item.
struct SearchDocument {
  std::string id;
  std::string title;  // the line shown for a hit
  std::string body;
  std::optional<std::string> parent_id;  // a comment's task, a sticky note's linked task
  std::int64_t time = 0;                 // Unix milliseconds
  SearchKind kind = SearchKind::Issue;
};

// The same item as the store reads it: views into the row being read, valid
// only while it is visited, so a search copies nothing it does not keep.
struct SearchDocumentView {
  std::string_view id;
  std::string_view title;
  std::string_view body;
  std::optional<std::string_view> parent_id;
  std::int64_t time = 0;
  SearchKind kind = SearchKind::Issue;

  SearchDocument owned() const {
    return {std::string(id), std::string(title), std::string(body),
            parent_id ? std::optional<std::string>(*parent_id) : std::nullopt, time, kind};
  }
};

struct TeamHistory {
  std::vector<Issue> issues;  // archived ones included
  std::vector<Activity> activities;  // oldest first
  std::vector<Cycle> cycles;  // latest start first
  std::map<std::string, StateKind> state_kinds;  // column id to kind
  std::vector<WorkflowState> columns;  // board order; moves name their column
  std::map<std::string, std::uint64_t> cycle_done;  // cycle id to its finished tasks
};

}  // namespace wenlo
