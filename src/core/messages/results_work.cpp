/*
 * Sets out the JSON of the start-up, task, inbox, label, sticky note and grouped-view answers.
 * Most are plain key-to-member tables; a ViewAnswer is different, as its groups hold indexes into
 * one shared list of tasks. It can leave that form in two ways: into_groups moves the tasks out
 * into self-contained ViewGroup records, while the Codec writes the same shape directly without
 * building them. The key names of ViewGroup therefore stand in two places that must agree.
 */
#include "core/messages/results_work.hpp"

#include "core/json/record.hpp"
#include "core/json/text_writer.hpp"
#include "core/json/value_writer.hpp"

using namespace wenlo;
using json::field;

template <>
struct wenlo::json::RecordDef<Term> {
  static constexpr std::string_view name = "Term";
  static constexpr auto fields =
      std::make_tuple(field("key", &Term::key), field("singular", &Term::singular), field("plural", &Term::plural));
};
WENLO_JSON_DEFINE_RECORD(wenlo::Term)

template <>
struct wenlo::json::RecordDef<Bootstrap> {
  static constexpr std::string_view name = "Bootstrap";
  // Each key is paired with its member by hand, and make_tuple accepts any pairing, so two swapped
  // member pointers would still compile and send values under the wrong keys.
  static constexpr auto fields = std::make_tuple(
      field("workspace", &Bootstrap::workspace), field("currentUserId", &Bootstrap::current_user_id),
      field("currentUserRole", &Bootstrap::current_user_role), field("teams", &Bootstrap::teams),
      field("activeTeam", &Bootstrap::active_team), field("states", &Bootstrap::states),
      field("issues", &Bootstrap::issues), field("people", &Bootstrap::people), field("labels", &Bootstrap::labels),
      field("issueLabels", &Bootstrap::issue_labels), field("vocabulary", &Bootstrap::vocabulary),
      field("terms", &Bootstrap::terms), field("theme", &Bootstrap::theme), field("density", &Bootstrap::density),
      field("autoPriority", &Bootstrap::auto_priority), field("autoTag", &Bootstrap::auto_tag),
      field("markAiComments", &Bootstrap::mark_ai_comments), field("markAiOwner", &Bootstrap::mark_ai_owner),
      field("platform", &Bootstrap::platform), field("firstRun", &Bootstrap::first_run));
};
WENLO_JSON_DEFINE_RECORD(wenlo::Bootstrap)

template <>
struct wenlo::json::RecordDef<Progress> {
  static constexpr std::string_view name = "Progress";
  static constexpr auto fields = std::make_tuple(field("done", &Progress::done), field("total", &Progress::total));
};
WENLO_JSON_DEFINE_RECORD(wenlo::Progress)

template <>
struct wenlo::json::RecordDef<RelationView> {
  static constexpr std::string_view name = "RelationView";
  static constexpr auto fields = std::make_tuple(field("issue", &RelationView::issue), field("kind", &RelationView::kind),
                                                 field("inbound", &RelationView::inbound));
};
WENLO_JSON_DEFINE_RECORD(wenlo::RelationView)

template <>
struct wenlo::json::RecordDef<RelationEdge> {
  static constexpr std::string_view name = "RelationEdge";
  // An edge names both ends, where RelationView gives one issue and carries "inbound" instead.
  static constexpr auto fields = std::make_tuple(field("from", &RelationEdge::from), field("to", &RelationEdge::to),
                                                 field("kind", &RelationEdge::kind));
};
WENLO_JSON_DEFINE_RECORD(wenlo::RelationEdge)

template <>
struct wenlo::json::RecordDef<IssueDetail> {
  static constexpr std::string_view name = "IssueDetail";
  static constexpr auto fields = std::make_tuple(
      field("issue", &IssueDetail::issue), field("subIssues", &IssueDetail::sub_issues),
      field("progress", &IssueDetail::progress), field("comments", &IssueDetail::comments),
      field("activity", &IssueDetail::activity), field("labels", &IssueDetail::labels),
      field("allLabels", &IssueDetail::all_labels), field("relations", &IssueDetail::relations),
      field("following", &IssueDetail::following));
};
WENLO_JSON_DEFINE_RECORD(wenlo::IssueDetail)

template <>
struct wenlo::json::RecordDef<CreatedIssue> {
  static constexpr std::string_view name = "CreatedIssue";
  static constexpr auto fields = std::make_tuple(field("issue", &CreatedIssue::issue), field("tags", &CreatedIssue::tags));
};
WENLO_JSON_DEFINE_RECORD(wenlo::CreatedIssue)

template <>
struct wenlo::json::RecordDef<Inbox> {
  static constexpr std::string_view name = "Inbox";
  static constexpr auto fields = std::make_tuple(field("updates", &Inbox::updates), field("unread", &Inbox::unread));
};
WENLO_JSON_DEFINE_RECORD(wenlo::Inbox)

template <>
struct wenlo::json::RecordDef<WorkspaceLabels> {
  static constexpr std::string_view name = "WorkspaceLabels";
  // Uses the same two keys as Bootstrap, "labels" and "issueLabels"; keep them in step.
  static constexpr auto fields =
      std::make_tuple(field("labels", &WorkspaceLabels::labels), field("issueLabels", &WorkspaceLabels::issue_labels));
};
WENLO_JSON_DEFINE_RECORD(wenlo::WorkspaceLabels)

template <>
struct wenlo::json::RecordDef<StickyBootstrap> {
  static constexpr std::string_view name = "StickyBootstrap";
  // "themes" and "theme" are separate keys that differ by one letter.
  static constexpr auto fields =
      std::make_tuple(field("sticky", &StickyBootstrap::sticky), field("themes", &StickyBootstrap::themes),
                      field("issue", &StickyBootstrap::issue), field("theme", &StickyBootstrap::theme));
};
WENLO_JSON_DEFINE_RECORD(wenlo::StickyBootstrap)

template <>
struct wenlo::json::RecordDef<ViewGroup> {
  static constexpr std::string_view name = "ViewGroup";
  // write_view_answer below repeats these keys in this order by hand, so a change here has to be
  // made there as well.
  static constexpr auto fields = std::make_tuple(
      field("key", &ViewGroup::key), field("label", &ViewGroup::label), field("color", &ViewGroup::color),
      field("stateKind", &ViewGroup::state_kind), field("issues", &ViewGroup::issues));
};
WENLO_JSON_DEFINE_RECORD(wenlo::ViewGroup)

std::vector<ViewGroup> ViewAnswer::into_groups() && {
  // Takes the answer apart, which is why it can be called only on an rvalue: afterwards the listed
  // tasks and the group texts are moved from.
  std::vector<ViewGroup> out;
  out.reserve(groups.size());
  for (auto& g : groups) {
    // Values are given by position and must follow the member order of ViewGroup. The closing
    // braces start an empty task list, filled below.
    ViewGroup group{std::move(g.key), std::move(g.label), std::move(g.color), g.state_kind, {}};
    group.issues.reserve(g.tasks.size());
    // With tasks A, B, C and groups listing 2, 0 and 1, the result is C, A in the first group and
    // B in the second. Each index must lie within tasks and occur once over all groups, since a
    // second use would find an Issue already moved from.
    for (const auto at : g.tasks) group.issues.push_back(std::move(tasks[at]));
    out.push_back(std::move(group));
  }
  return out;
}

namespace {

// The fields of ViewGroup, in its order, each task written where it lies.
template <class W>
void write_view_answer(W& w, const ViewAnswer& v) {
  // Opened before the loop, so an answer without groups is still an empty array.
  w.begin_array();
  for (const auto& g : v.groups) {
    w.begin_object();
    w.key("key");
    // The key is already out, so a group without a value keeps its "key" entry and the codec
    // decides how none looks.
    json::Codec<std::optional<std::string>>::write(w, g.key);
    w.key("label");
    json::Codec<std::string>::write(w, g.label);
    w.key("color");
    json::Codec<std::optional<std::string>>::write(w, g.color);
    w.key("stateKind");
    json::Codec<std::optional<StateKind>>::write(w, g.state_kind);
    w.key("issues");
    w.begin_array();
    // Only reads the shared list, so unlike into_groups it would write a task in full each time
    // its index is listed.
    for (const auto at : g.tasks) json::Codec<Issue>::write(w, v.tasks[at]);
    w.end_array();
    w.end_object();
  }
  w.end_array();
}

}  // namespace

// Both writers go through one template, so the text form and the value form cannot drift apart in
// keys or order.
void json::Codec<ViewAnswer>::write(json::TextWriter& w, const ViewAnswer& v) { write_view_answer(w, v); }
void json::Codec<ViewAnswer>::write(json::ValueWriter& w, const ViewAnswer& v) { write_view_answer(w, v); }
