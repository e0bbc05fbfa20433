// Columns and tags of one evaluation, found by id through hash maps built
// once, and a task's first tag.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "core/views/view_inputs.hpp"

namespace wenlo {

class ViewLookup {
 public:
  // Keeps views into `inputs`' columns and tags; `inputs` must outlive it.
  explicit ViewLookup(const ViewInputs& inputs);

  // The column with this id and its index in board order, or null.
  const WorkflowState* column(std::string_view id) const;
  std::uint32_t column_rank(const WorkflowState& column) const;
  const Label* label(std::string_view id) const;
  // The task's tag ids, or null when it has none.
  const std::vector<std::string>* tags_of(const Issue& task) const;
  // The tag that decides a task's group: its smallest tag id, so the answer
  // does not depend on the order in which the tag pairs were read.
  const std::string* first_tag(const Issue& task) const;

 private:
  const ViewInputs& inputs_;
  std::unordered_map<std::string_view, const WorkflowState*> columns_;
  std::unordered_map<std::string_view, const Label*> labels_;
};

}  // namespace wenlo
