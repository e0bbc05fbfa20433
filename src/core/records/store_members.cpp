// The store's record operations as members, each forwarding to the free
// function of its area (core/records/<area>.hpp), which new code calls.
#include "core/records/activities.hpp"
#include "core/records/attachments.hpp"
#include "core/records/columns.hpp"
#include "core/records/comments.hpp"
#include "core/records/cycles.hpp"
#include "core/records/goals.hpp"
#include "core/records/import.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/labels_links.hpp"
#include "core/records/milestones.hpp"
#include "core/records/note_attachments.hpp"
#include "core/records/projects.hpp"
#include "core/records/recurrences.hpp"
#include "core/records/rules.hpp"
#include "core/records/search_corpus.hpp"
#include "core/records/stickies.hpp"
#include "core/records/team_history.hpp"
#include "core/records/teams.hpp"
#include "core/records/templates.hpp"
#include "core/records/time_entries.hpp"
#include "core/records/users.hpp"
#include "core/records/views.hpp"
#include "core/store/store.hpp"

namespace wenlo {

// The `wenlo::` is needed in each of these members: inside the class the bare name finds the
// member itself, which hides the free function and does not take a store. Results and errors are
// passed back unchanged.
Result<std::vector<WorkflowState>> Store::load_columns(std::string_view team_id) const {
  return wenlo::load_columns(*this, team_id);
}
Result<WorkflowState> Store::create_column(const NewBoardColumn& column) const {
  return wenlo::create_column(*this, column);
}
// An absent `move_to` is handed on as absent; what then becomes of the column's tasks is decided
// in the free function, not here.
Status Store::delete_column(std::string_view id, std::optional<std::string_view> move_to) const {
  return wenlo::delete_column(*this, id, move_to);
}
Result<Comment> Store::add_comment(std::string_view issue_id, std::string_view author_id, std::string_view body,
                                   std::optional<std::string_view> parent_id) const {
  return wenlo::add_comment(*this, issue_id, author_id, body, parent_id);
}
Status Store::set_initiative_projects(std::string_view id, const std::vector<std::string>& project_ids) const {
  return wenlo::set_initiative_projects(*this, id, project_ids);
}
Result<Issue> Store::create_issue(const NewIssue& issue) const { return wenlo::create_issue(*this, issue); }
// `id` is the task and `actor_id` the person. Both are plain string views, so swapping them
// compiles without a word.
Result<Issue> Store::update_issue(std::string_view id, std::string_view actor_id, const IssuePatch& patch) const {
  return wenlo::update_issue(*this, id, actor_id, patch);
}
// `before` and `after` share one type too, and their order here must match the free function's, as
// no compiler error would tell of a mix-up.
Result<Issue> Store::move_issue(std::string_view id, std::string_view actor_id, std::string_view state_id,
                                std::optional<std::string_view> before, std::optional<std::string_view> after) const {
  return wenlo::move_issue(*this, id, actor_id, state_id, before, after);
}
Result<Issue> Store::load_issue(std::string_view id) const { return wenlo::load_issue(*this, id); }
Result<Label> Store::create_label(std::string_view workspace_id, std::string_view name, std::string_view color) const {
  return wenlo::create_label(*this, workspace_id, name, color);
}
Status Store::set_issue_labels(std::string_view issue_id, const std::vector<std::string>& label_ids) const {
  return wenlo::set_issue_labels(*this, issue_id, label_ids);
}
// Hands the items over one at a time, where `load_search_corpus` builds the whole list first.
// `visit` is passed by reference and not kept by this member.
Status Store::scan_search_corpus(std::string_view workspace_id,
                                 const std::function<void(const SearchDocumentView&)>& visit) const {
  return wenlo::scan_search_corpus(*this, workspace_id, visit);
}
// Overwrites whatever is stored under the note's id. The save that checks for changes made
// elsewhere is the free `save_sticky_window`.
Status Store::save_sticky(const Sticky& sticky) const { return wenlo::save_sticky(*this, sticky); }
Result<std::vector<Sticky>> Store::load_stickies(std::string_view owner_id) const {
  return wenlo::load_stickies(*this, owner_id);
}
// Can be called again with the same id: a stored workspace is answered as it stands and `name` is
// then not used.
Result<Workspace> Store::ensure_workspace(std::string_view id, std::string_view name) const {
  return wenlo::ensure_workspace(*this, id, name);
}
Result<Workspace> Store::load_workspace(std::string_view id) const { return wenlo::load_workspace(*this, id); }
// Also sets up the team's default columns, so no `create_column` calls are needed before the team
// can hold tasks.
Result<Team> Store::create_team(std::string_view workspace_id, std::string_view name, std::string_view key) const {
  return wenlo::create_team(*this, workspace_id, name, key);
}
// Deletes the last team of a workspace as readily as any other and succeeds when the team does not
// exist. A caller that must keep one team uses the free `delete_team_unless_last`.
Status Store::delete_team(std::string_view id) const { return wenlo::delete_team(*this, id); }
Result<std::vector<Team>> Store::load_teams(std::string_view workspace_id) const {
  return wenlo::load_teams(*this, workspace_id);
}

// Makes a new id on each call, so calling it twice is not the same as calling it once;
// `ensure_workspace` is the one to repeat.
Result<Workspace> Store::create_workspace(std::string_view name, std::string_view slug) const {
  return wenlo::create_workspace(*this, name, slug);
}
Result<User> Store::load_user(std::string_view id) const { return wenlo::load_user(*this, id); }
Result<std::vector<Label>> Store::load_labels(std::string_view workspace_id) const {
  return wenlo::load_labels(*this, workspace_id);
}
Result<CycleCounts> Store::cycle_summary(std::string_view id) const { return wenlo::cycle_summary(*this, id); }

}  // namespace wenlo
