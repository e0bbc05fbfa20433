// The closed vocabularies of the tracker. Each value travels, and is stored,
// as its word; the declaration order is the order comparisons use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/json/codec.hpp"

namespace wenlo {

// What a board column stands for; completed and canceled hold finished work.
enum class StateKind : std::uint8_t { Backlog, Unstarted, Started, Completed, Canceled };
// A task's priority, from none (lowest) to urgent (highest).
enum class Priority : std::uint8_t { None, Low, Medium, High, Urgent };
enum class ProjectStatus : std::uint8_t { Backlog, Planned, InProgress, Paused, Completed, Canceled };
enum class RelationKind : std::uint8_t { Blocks, Relates, Duplicates };
enum class StickyKind : std::uint8_t { Note, IssueRef, Checklist };
// The unit by which repeating work advances.
enum class Cadence : std::uint8_t { Daily, Weekly, Monthly };

// The value whose word equals `text` exactly (no trimming, no case folding),
// else Invalid "<text> is not a valid <Name>".
template <json::Enumeration E>
Result<E> parse_word(std::string_view text) {
  const auto& words = json::Traits<E>::words;
  for (std::size_t i = 0; i < std::size(words); ++i)
    if (words[i] == text) return static_cast<E>(i);
  std::string message(text);
  message += " is not a valid ";
  message += json::Traits<E>::name;
  return fail(invalid_error(message));
}

Result<StateKind> parse_state_kind(std::string_view text);
Result<Priority> parse_priority(std::string_view text);
Result<ProjectStatus> parse_project_status(std::string_view text);
Result<RelationKind> parse_relation_kind(std::string_view text);
Result<StickyKind> parse_sticky_kind(std::string_view text);
Result<Cadence> parse_cadence(std::string_view text);

// Work in a column of this kind counts as done.
constexpr bool is_finished(StateKind kind) { return kind == StateKind::Completed || kind == StateKind::Canceled; }

}  // namespace wenlo

WENLO_JSON_ENUM(wenlo::StateKind, "StateKind", "backlog", "unstarted", "started", "completed", "canceled")
WENLO_JSON_ENUM(wenlo::Priority, "Priority", "none", "low", "medium", "high", "urgent")
WENLO_JSON_ENUM(wenlo::ProjectStatus, "ProjectStatus", "backlog", "planned", "inProgress", "paused", "completed",
                "canceled")
WENLO_JSON_ENUM(wenlo::RelationKind, "RelationKind", "blocks", "relates", "duplicates")
WENLO_JSON_ENUM(wenlo::StickyKind, "StickyKind", "note", "issueRef", "checklist")
WENLO_JSON_ENUM(wenlo::Cadence, "Cadence", "daily", "weekly", "monthly")
