// What one view evaluation works on: a team's loaded tasks, columns and the
// workspace's tags, gathered by the caller. Evaluation takes the record over
// and moves the tasks into their groups, so nothing is copied.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/timestamp.hpp"
#include "core/model/issue.hpp"
#include "core/model/workspace.hpp"

namespace wenlo {

// Lets maps keyed by std::string be searched with a string_view.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

template <class Value>
using StringMap = std::unordered_map<std::string, Value, StringHash, std::equal_to<>>;

struct ViewInputs {
  std::vector<Issue> tasks;             // not archived, in store order
  std::vector<WorkflowState> columns;   // in board order; the index is the rank
  std::vector<Label> labels;            // the workspace's tags
  StringMap<std::vector<std::string>> labels_of_task;  // task id to its tag ids
  Timestamp now;
  bool standard_wording = false;
};

}  // namespace wenlo
