// Small pure routines over lists and texts that the store and the core
// services share. None of them fails. Those that concern types of later
// layers (classifier vocabularies, assistant habits, note attachments,
// search documents) are templates, so the model depends on none of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/timestamp.hpp"
#include "core/json/codec.hpp"
#include "core/model/enums.hpp"
#include "core/model/issue.hpp"
#include "core/model/workspace.hpp"

namespace wenlo {

// The ids of the columns whose kind is completed or canceled.
std::set<std::string> finished_column_ids(const std::vector<WorkflowState>& columns);

// The first column of kind unstarted, in the caller's order.
std::optional<WorkflowState> first_unstarted_column(const std::vector<WorkflowState>& columns);

// "?first" .. "?last", both included; empty when first > last.
std::vector<std::string> numbered_placeholders(std::int64_t first, std::int64_t last);

// The pieces between "," and ";", trimmed of Unicode whitespace, empty ones left out.
std::vector<std::string> split_list_cell(std::string_view cell);

// Each text trimmed of Unicode whitespace at both ends.
std::vector<std::string> trimmed_texts(const std::vector<std::string>& texts);

// Whole minutes logged, a running entry counting to `now`; an entry under a
// minute (or running backward) adds nothing.
std::int64_t total_minutes(const std::vector<TimeEntry>& entries, Timestamp now);

// The documents scored in both maps, each with the sum of its two scores.
template <class Map>
Map common_scores(const Map& first, const Map& second) {
  Map out;
  for (const auto& [doc, score] : first) {
    auto other = second.find(doc);
    if (other != second.end()) out.emplace(doc, score + other->second);
  }
  return out;
}

// The pulled change of the field "links" among one row's field changes.
template <class Map>
std::optional<typename Map::mapped_type> links_field_op(const Map& ops_by_field) {
  auto it = ops_by_field.find("links");
  if (it == ops_by_field.end()) return std::nullopt;
  return it->second;
}

// The position of the first item named exactly `name`: items are texts, or
// records with a `name` member.
template <class Range>
std::optional<std::size_t> position_of_name(const Range& items, std::string_view name) {
  std::size_t position = 0;
  for (const auto& item : items) {
    std::string_view item_name;
    if constexpr (std::is_convertible_v<decltype(item), std::string_view>)
      item_name = item;
    else
      item_name = item.name;
    if (item_name == name) return position;
    ++position;
  }
  return std::nullopt;
}

// The assistant server entries other than our own ("wenlo", exactly).
std::vector<std::string> other_server_names(const std::vector<std::string>& names);

// The texts without those equal to `text`.
std::vector<std::string> without_text(const std::vector<std::string>& texts, std::string_view text);

// "KEY-142" for each (team key, task number).
std::vector<std::string> reference_texts(const std::vector<std::pair<std::string, std::int64_t>>& references);

// The first attachment (any record with an `id`) whose id equals `id`.
template <class Attachment>
std::optional<Attachment> attachment_with_id(const std::vector<Attachment>& attachments, std::string_view id) {
  for (const auto& a : attachments)
    if (a.id == id) return a;
  return std::nullopt;
}

// The first label whose trimmed name equals the tag class's name ("Bug",
// "Optimization", "Implementation", "Improvement"), ASCII letters compared
// without case.
std::optional<Label> label_for_tag_class(const std::vector<Label>& labels, std::string_view tag_name);

// The next of `tokens` (token, weight) from `next` on that the vocabulary
// knows (`index_of(token)` gives its feature index), with its weight; `next`
// moves past it. Each known token not beginning with "#" adds one to
// `recognised`.
template <class It, class Vocabulary>
auto next_known_token(It& next, It end, const Vocabulary& vocabulary, std::size_t& recognised)
    -> std::optional<std::pair<std::uint32_t, decltype(next->second)>> {
  while (next != end) {
    const auto& [token, weight] = *next++;
    std::string_view text(token);
    if (auto index = vocabulary.index_of(text)) {
      if (!text.starts_with('#')) ++recognised;
      return std::pair<std::uint32_t, decltype(next->second)>(*index, weight);
    }
  }
  return std::nullopt;
}

// The run of ASCII digits at the start of `text`.
std::string leading_digits(std::string_view text);

// The habit whose word (its name) equals `name` exactly. Habits are an
// enumeration whose words are their names.
template <json::Enumeration Habit>
std::optional<Habit> habit_by_name(std::string_view name) {
  auto habit = parse_word<Habit>(name);
  return habit ? std::optional<Habit>(*habit) : std::nullopt;
}

// The first of `habits` whose rule line (`rule_line(habit)`) occurs in `text`.
template <class Habit, class RuleLine>
std::optional<Habit> first_habit_in_text(std::span<const Habit> habits, std::string_view text, RuleLine rule_line) {
  for (const Habit& h : habits)
    if (text.find(std::string_view(rule_line(h))) != std::string_view::npos) return h;
  return std::nullopt;
}

}  // namespace wenlo
