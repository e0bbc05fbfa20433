// The records the task operations take: a new task and a patch of an
// existing one, built by the operations layer, the rule runner, templates
// and the import.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/base/timestamp.hpp"
#include "core/json/patch.hpp"
#include "core/model/enums.hpp"

namespace wenlo {

struct NewIssue {
  std::string workspace_id;
  std::string team_id;
  std::string title;        // trimmed when filed; must not be empty
  std::string description;  // plain text, stored as given
  std::string creator_id;   // the acting user
  std::optional<std::string> state_id;  // none: the team's first unstarted column
  Priority priority = Priority::None;   // none lets the classifier choose when asked to
  std::optional<std::int64_t> estimate;
  std::optional<std::string> assignee_id;
  std::optional<std::string> parent_id;
  std::optional<std::string> project_id;
  std::optional<Timestamp> due_date;
};

// Absent fields are left alone; the clearable ones can also be cleared.
// Every member has its row in kIssuePatchFields below, which the build checks.
struct IssuePatch {
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> state_id;
  std::optional<Priority> priority;
  json::Patch<std::string> assignee_id;
  json::Patch<std::string> parent_id;
  json::Patch<std::string> project_id;
  json::Patch<std::int64_t> estimate;
  json::Patch<Timestamp> start_date;
  json::Patch<Timestamp> due_date;
  std::optional<bool> archived;  // true: archived now, again if already; false: unarchived

  // No field given.
  bool empty() const;
};

// How the task operations write a patch field.
enum class PatchWrite : std::uint8_t {
  Column,    // the column takes the value, NULL when cleared
  Trimmed,   // the text without white space around it
  Document,  // through the task's text document
  Word,      // the value's word
  Archive,   // true: the time of the edit; false: NULL
  State,     // the column of the board, and the completion time its kind calls for
};

template <class M, PatchWrite W>
struct IssuePatchField {
  using Member = M;
  static constexpr PatchWrite write = W;
  std::string_view key;     // in the JSON form
  M IssuePatch::*member;
  std::string_view column;  // of `issues`
};

template <PatchWrite W = PatchWrite::Column, class M>
constexpr IssuePatchField<M, W> patch_field(std::string_view key, M IssuePatch::*member, std::string_view column) {
  return {key, member, column};
}

// Every field of a patch, in the order an edit writes them: the column last,
// so that its completion time follows the other writes.
inline constexpr auto kIssuePatchFields = std::make_tuple(
    patch_field<PatchWrite::Trimmed>("title", &IssuePatch::title, "title"),
    patch_field<PatchWrite::Document>("description", &IssuePatch::description, "description"),
    patch_field<PatchWrite::Word>("priority", &IssuePatch::priority, "priority"),
    patch_field("assigneeId", &IssuePatch::assignee_id, "assignee_id"),
    patch_field("parentId", &IssuePatch::parent_id, "parent_id"),
    patch_field("projectId", &IssuePatch::project_id, "project_id"),
    patch_field("estimate", &IssuePatch::estimate, "estimate"),
    patch_field("startDate", &IssuePatch::start_date, "start_date"),
    patch_field("dueDate", &IssuePatch::due_date, "due_date"),
    patch_field<PatchWrite::Archive>("archived", &IssuePatch::archived, "archived_at"),
    patch_field<PatchWrite::State>("stateId", &IssuePatch::state_id, "state_id"));

// Whether a patch member carries a change.
template <class T>
bool patch_given(const std::optional<T>& member) {
  return member.has_value();
}
template <class T>
bool patch_given(const json::Patch<T>& member) {
  return !member.is_unchanged();
}

inline bool IssuePatch::empty() const {
  return std::apply([this](const auto&... f) { return !(patch_given(this->*f.member) || ...); }, kIssuePatchFields);
}

namespace detail {

// Stands for any member of a patch, to count a patch's members.
struct AnyPatchMember {
  template <class T>
  operator std::optional<T>() const;
  template <class T>
  operator json::Patch<T>() const;
};

template <class T, class... Members>
constexpr std::size_t patch_member_count() {
  if constexpr (requires { T{Members{}..., AnyPatchMember{}}; }) {
    return patch_member_count<T, Members..., AnyPatchMember>();
  } else {
    return sizeof...(Members);
  }
}

}  // namespace detail

static_assert(detail::patch_member_count<IssuePatch>() == std::tuple_size_v<decltype(kIssuePatchFields)>,
              "every member of IssuePatch needs its row in kIssuePatchFields");

}  // namespace wenlo
