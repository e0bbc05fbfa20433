/*
 * Finds columns, labels and a task's tags by id for the filters and the grouping. The maps point
 * into the inputs' vectors and the inputs are kept by reference, so they must outlive the lookup
 * and those vectors must not reallocate.
 */
#include "core/views/view_lookup.hpp"

#include <algorithm>

namespace wenlo {

ViewLookup::ViewLookup(const ViewInputs& inputs) : inputs_(inputs) {
  columns_.reserve(inputs.columns.size());
  // emplace keeps the first of two columns with the same id.
  for (const auto& column : inputs.columns) columns_.emplace(column.id, &column);
  labels_.reserve(inputs.labels.size());
  for (const auto& label : inputs.labels) labels_.emplace(label.id, &label);
}

const WorkflowState* ViewLookup::column(std::string_view id) const {
  const auto found = columns_.find(id);
  return found == columns_.end() ? nullptr : found->second;
}

std::uint32_t ViewLookup::column_rank(const WorkflowState& column) const {
  // The rank is the position in the vector, 2 for the third column, so `column` must be an element
  // of it and not a copy.
  return static_cast<std::uint32_t>(&column - inputs_.columns.data());
}

const Label* ViewLookup::label(std::string_view id) const {
  const auto found = labels_.find(id);
  return found == labels_.end() ? nullptr : found->second;
}

const std::vector<std::string>* ViewLookup::tags_of(const Issue& task) const {
  // A missing entry and an empty list both give null, so first_tag can dereference the minimum
  // without checking.
  const auto found = inputs_.labels_of_task.find(task.id);
  return found == inputs_.labels_of_task.end() || found->second.empty() ? nullptr : &found->second;
}

const std::string* ViewLookup::first_tag(const Issue& task) const {
  const auto* tags = tags_of(task);
  return tags ? &*std::min_element(tags->begin(), tags->end()) : nullptr;
}

}  // namespace wenlo
