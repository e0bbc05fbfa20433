// Answers of the work commands that are not plain entity records: the
// start-up picture, a task's detail, a new task, the updates inbox, the
// tags, a sticky window's start-up, the vocabulary and a view's groups.
// Written for the front-end only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/traits.hpp"
#include "core/messages/answer_maps.hpp"
#include "core/model/activity.hpp"
#include "core/model/enums.hpp"
#include "core/model/issue.hpp"
#include "core/model/sticky.hpp"
#include "core/model/workspace.hpp"

namespace wenlo {

enum class Wording : std::uint8_t { Plain, Standard };

// One vocabulary entry in the chosen wording.
struct Term {
  std::string key;
  std::string singular;
  std::string plural;
};

struct Bootstrap {
  Workspace workspace;
  std::string current_user_id;
  std::optional<std::string> current_user_role;  // always none from the bootstrap operation
  std::vector<Team> teams;
  std::optional<std::string> active_team;
  std::vector<WorkflowState> states;  // of the active team
  std::vector<Issue> issues;          // of the active team, not archived
  std::vector<User> people;
  std::vector<Label> labels;
  TagMap issue_labels;
  Wording vocabulary = Wording::Plain;
  std::vector<Term> terms;
  std::string theme;
  std::string density;
  bool auto_priority = false;
  bool auto_tag = false;
  bool mark_ai_comments = true;
  bool mark_ai_owner = true;
  std::string platform;
  bool first_run = false;
};

// Counts over a task's sub-tasks that are not archived.
struct Progress {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};

// A link seen from the task of the detail.
struct RelationView {
  Issue issue;  // the task at the other end
  RelationKind kind = RelationKind::Relates;
  bool inbound = false;  // made from the other task to this one
};

// A link among tasks asked about together, from the task that owns it.
struct RelationEdge {
  std::string from;
  std::string to;
  RelationKind kind = RelationKind::Relates;
};

struct IssueDetail {
  Issue issue;
  std::vector<Issue> sub_issues;
  Progress progress;
  std::vector<Comment> comments;
  std::vector<Activity> activity;  // newest first
  std::vector<Label> labels;
  std::vector<Label> all_labels;
  std::vector<RelationView> relations;
  bool following = false;
};

struct CreatedIssue {
  Issue issue;
  std::vector<Label> tags;  // put there automatically on creation
};

struct Inbox {
  std::vector<Notification> updates;  // newest first, at most 200
  std::uint64_t unread = 0;           // all unread updates, whatever the filter
};

struct WorkspaceLabels {
  std::vector<Label> labels;
  TagMap issue_labels;
};

struct StickyBootstrap {
  Sticky sticky;
  std::vector<StickyTheme> themes;
  std::optional<Issue> issue;
  std::string theme;
};

// One group of a saved view's result.
struct ViewGroup {
  std::optional<std::string> key;  // none for the tasks without a value
  std::string label;
  std::optional<std::string> color;
  std::optional<StateKind> state_kind;  // when grouping by column
  std::vector<Issue> issues;
};

// A view's answer as evaluated: the tasks as they were loaded, and groups
// that name theirs by place in that list rather than holding copies. Its
// JSON form is that of the list of ViewGroup it stands for.
struct ViewAnswer {
  struct Group {
    std::optional<std::string> key;
    std::string label;
    std::optional<std::string> color;
    std::optional<StateKind> state_kind;
    std::vector<std::uint32_t> tasks;  // places in `tasks`, in view order
  };
  std::vector<Issue> tasks;
  std::vector<Group> groups;

  // The groups with their tasks moved in.
  std::vector<ViewGroup> into_groups() &&;
};

}  // namespace wenlo

WENLO_JSON_ENUM(wenlo::Wording, "Wording", "plain", "standard")
WENLO_JSON_TYPE(wenlo::Term)
WENLO_JSON_TYPE(wenlo::Bootstrap)
WENLO_JSON_TYPE(wenlo::Progress)
WENLO_JSON_TYPE(wenlo::RelationView)
WENLO_JSON_TYPE(wenlo::RelationEdge)
WENLO_JSON_TYPE(wenlo::IssueDetail)
WENLO_JSON_TYPE(wenlo::CreatedIssue)
WENLO_JSON_TYPE(wenlo::Inbox)
WENLO_JSON_TYPE(wenlo::WorkspaceLabels)
WENLO_JSON_TYPE(wenlo::StickyBootstrap)
WENLO_JSON_TYPE(wenlo::ViewGroup)

namespace wenlo::json {
template <class T>
struct Codec;
}  // namespace wenlo::json

// Written as its list of ViewGroup; never read.
template <>
struct wenlo::json::Codec<wenlo::ViewAnswer> {
  static void write(wenlo::json::TextWriter& w, const wenlo::ViewAnswer& v);
  static void write(wenlo::json::ValueWriter& w, const wenlo::ViewAnswer& v);
  template <class R>
  static bool read(R&, wenlo::ViewAnswer&) {
    return false;
  }
};
