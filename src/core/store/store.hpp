// The store handle: the one SQLite connection of the process behind a mutex,
// and the origin text its caller stamps on new rows. Copies of a Store are
// handles to the same connection; it closes when the last one goes. The
// origin belongs to the handle, never to the connection, so one caller's
// origin cannot relabel another's writes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/clock.hpp"
#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/model/automation.hpp"  // Trigger and Action are variants, not forward-declarable
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

struct Migration;
class StoreLock;

// Records of the task, history, comment and rule operations (declared in
// their own headers).
struct Issue;
struct NewIssue;
struct IssuePatch;
struct Activity;
struct Notification;
struct Comment;
struct NewAutomation;

// Records of the task reads and the column operations.
struct WorkflowState;
struct NewBoardColumn;
enum class StateKind : std::uint8_t;
// Records of the workspace, team, people and membership operations.
struct Workspace;
struct Team;
struct User;
struct TeamMember;
// Records of the tag and link operations.
struct Label;
struct IssueLink;
struct RelatedIssue;
enum class RelationKind : std::uint8_t;
// Records of templates, repeating work, time entries and attachments.
struct Template;
struct IssueTemplate;
struct Recurrence;
struct RecurrenceRun;
struct TimeEntry;
struct Attachment;
enum class Cadence : std::uint8_t;
// Records of the notes, note files, import and search reads.
struct Sticky;
struct NoteImage;
struct NoteImageData;
struct NoteAttachment;
struct ImportPreview;
// How far an import got: the tasks filed, and the failure that stopped the rest.
struct ImportOutcome {
  std::uint64_t filed = 0;
  std::optional<CoreError> failure;
};
struct SearchDocument;
struct SearchDocumentView;
struct TeamHistory;

// Records of the planning operations: goals, views, cycles, projects and
// milestones.
class Timestamp;
struct Project;
struct NewProject;
enum class ProjectStatus : std::uint8_t;
struct Milestone;
struct NewMilestone;
struct Cycle;
struct CreateCycleArgs;
struct CycleCounts;
struct CycleCompletion;
struct TaskCounts;
struct Initiative;
struct View;
struct ViewSpec;

class Store {
 public:
  struct Shared;
  explicit Store(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  // Waits for the connection; Conflict once an exception unwound through a
  // StoreLock (see there). A write that fails as a value poisons nothing.
  // A thread holding the lock may take it again: an operation made of other
  // operations (an import) runs them inside its own transaction.
  Result<StoreLock> lock() const;

  // The origin written into the `via` column of new rows: "app" unless the
  // handle was made with another. Each operation reads it once.
  const std::string& via() const { return via_; }
  // A handle to the same connection whose writes carry this origin.
  Store with_via(std::string_view via) const;

  // The time this handle's operations write: its clock's when it has one,
  // else the system's.
  Timestamp now() const;
  // A handle to the same connection whose operations take the time from `clock`.
  Store with_clock(Clock clock) const;

  // ---- Activities, followers and updates (activities.cpp) ----
  Status follow_issue(std::string_view issue_id, std::string_view user_id) const;
  // Not following is no error.
  Status unfollow_issue(std::string_view issue_id, std::string_view user_id) const;
  // Oldest follower first.
  Result<std::vector<std::string>> load_followers(std::string_view issue_id) const;
  Result<std::int64_t> count_unread_notifications(std::string_view user_id, std::string_view workspace_id) const;
  // At most 200, newest first.
  Result<std::vector<Notification>> load_notifications(std::string_view user_id, std::string_view workspace_id,
                                                       bool unread_only) const;
  // Keeps the first reading time; an unknown or read update is no error.
  Status mark_notification_read(std::string_view id) const;
  // How many updates became read.
  Result<std::int64_t> mark_all_notifications_read(std::string_view user_id, std::string_view workspace_id) const;
  // Newest first.
  Result<std::vector<Activity>> load_issue_activities(std::string_view issue_id) const;
  Result<std::vector<Activity>> load_workspace_activities(std::string_view workspace_id, std::int64_t limit) const;

  // ---- Comments (comments.cpp) ----
  // Tells the task's followers, then makes the author one.
  Result<Comment> add_comment(std::string_view issue_id, std::string_view author_id, std::string_view body,
                              std::optional<std::string_view> parent_id) const;
  // Tombstones included, oldest first.
  Result<std::vector<Comment>> load_issue_comments(std::string_view issue_id) const;
  // Leaves a tombstone; NotFound "comment" when there is no live comment.
  Status delete_comment(std::string_view id) const;

  // ---- Creating, editing, moving and deleting tasks (issue_create.cpp, issue_edit.cpp) ----
  // Files the task, then puts a suggested tag on it and runs the team's rules;
  // answers the task as they left it.
  Result<Issue> create_issue(const NewIssue& issue) const;
  // An empty patch writes nothing; the rules run when the owner changed.
  Result<Issue> update_issue(std::string_view id, std::string_view actor_id, const IssuePatch& patch) const;
  // What a task must still hold for a guarded edit to go ahead: the task as
  // it stands and its column's name, read inside the edit's transaction so
  // no other write can slip in between the look and the write.
  using IssueCheck = std::function<bool(const Issue& current, std::string_view column_name)>;
  // update_issue while `check` holds; Conflict with nothing written otherwise.
  Result<Issue> update_issue_if(std::string_view id, std::string_view actor_id, const IssuePatch& patch,
                                const IssueCheck& check) const;
  // Into a column of the task's team, after the task `before` and ahead of the
  // task `after` (either optional, each a task of that column); the rules run
  // when the column changed.
  Result<Issue> move_issue(std::string_view id, std::string_view actor_id, std::string_view state_id,
                           std::optional<std::string_view> before, std::optional<std::string_view> after) const;
  // What hangs on the task goes with it; its subtasks lose their parent.
  Status delete_issue(std::string_view id) const;

  // ---- Automation rules (rules.cpp) ----
  Result<Automation> create_automation(const NewAutomation& rule) const;
  // NotFound "rule".
  Status set_automation_enabled(std::string_view id, bool enabled) const;
  // A rule not stored is no error.
  Status delete_automation(std::string_view id) const;
  // Enabled or not, in the team's order.
  Result<std::vector<Automation>> load_automations(std::string_view team_id) const;
  // Runs the task's team's rules for the event and follows the events their
  // actions raise, three deep; answers the actions carried out, in order.
  Result<std::vector<Action>> run_rules(std::string_view issue_id, const Trigger& event,
                                        std::string_view actor_id) const;

  // ---- Task reads (issue_reads.cpp) ----
  // NotFound "task"; archived tasks are answered too.
  Result<Issue> load_issue(std::string_view id) const;
  // Open tasks only, in board order (position, then id).
  Result<std::vector<Issue>> load_team_issues(std::string_view team_id) const;
  // The team's open task with this number, if any.
  Result<std::optional<Issue>> find_team_issue(std::string_view team_id, std::int64_t number) const;
  // Whether the team has an open task whose title is none of `titles`.
  Result<bool> team_has_open_issue_besides(std::string_view team_id, std::span<const std::string_view> titles) const;
  Result<std::vector<Issue>> load_project_issues(std::string_view project_id) const;
  Result<std::vector<Issue>> load_subtasks(std::string_view parent_id) const;

  // ---- Planning: goals, saved views, cycles, projects and milestones ----
  // (goals.cpp, views.cpp, cycles.cpp, projects.cpp, milestones.cpp)
  // Progress counts open tasks by their column's kind; an unknown id counts none.
  // Placing a task (in a cycle, project or milestone) writes its updated time
  // even when nothing changes, and history and a journal entry only when it does.

  // Goals, journalled as "initiatives"; each new one sorts last, archived ones included.
  Result<Initiative> create_initiative(std::string_view workspace_id, std::string_view name) const;
  Result<Initiative> rename_initiative(std::string_view id, std::string_view name) const;
  // The projects stay.
  Status delete_initiative(std::string_view id) const;
  // Not archived, by position, then id.
  Result<std::vector<Initiative>> load_initiatives(std::string_view workspace_id) const;
  Result<std::vector<Project>> load_initiative_projects(std::string_view id) const;
  // Every linked project's id, archived ones included, by position, then id.
  Result<std::vector<std::string>> load_initiative_project_ids(std::string_view id) const;
  // The goal's projects become exactly these, all of its own workspace.
  Status set_initiative_projects(std::string_view id, const std::vector<std::string>& project_ids) const;
  // Over the tasks of all its projects, archived projects too.
  Result<TaskCounts> initiative_progress(std::string_view id) const;

  // Saved views, each new one last in its workspace's order.
  Result<View> create_view(std::string_view workspace_id, std::string_view owner_id, std::string_view name,
                           const ViewSpec& spec, std::optional<std::string_view> team_id, bool shared) const;
  // Only what is given changes; answers the view read back.
  Result<View> update_view(std::string_view id, std::optional<std::string_view> name,
                           const std::optional<ViewSpec>& spec) const;
  Status delete_view(std::string_view id) const;
  // Every view of the workspace, whoever owns it, by position, then id.
  Result<std::vector<View>> load_views(std::string_view workspace_id) const;

  // Open cycles of a team never overlap; spans that only touch do not.
  Result<Cycle> create_cycle(const CreateCycleArgs& args) const;
  // Finished ones too, latest start first.
  Result<std::vector<Cycle>> load_cycles(std::string_view team_id) const;
  // The open cycle running at `at`, the latest started when several are.
  Result<std::optional<Cycle>> load_active_cycle(std::string_view team_id, const Timestamp& at) const;
  Result<Cycle> load_cycle(std::string_view id) const;
  Result<CycleCounts> cycle_summary(std::string_view id) const;
  // Hands the unfinished open tasks to the next open cycle (made, as long as
  // this one, when there is none), then finishes this one; several steps,
  // each kept when a later one fails.
  Result<CycleCompletion> complete_cycle(std::string_view id, std::string_view actor_id) const;
  // No cycle takes the task out of its cycle; only a cycle of the task's team.
  Result<Issue> set_issue_cycle(std::string_view issue_id, std::string_view actor_id,
                                std::optional<std::string_view> cycle_id) const;

  // Projects, each new one planned and last in its workspace's order.
  Result<Project> create_project(const NewProject& project) const;
  Result<Project> rename_project(std::string_view id, std::string_view name) const;
  Result<Project> set_project_description(std::string_view id, std::string_view description) const;
  Result<Project> set_project_status(std::string_view id, ProjectStatus status) const;
  // Restoring keeps the project's old place.
  Result<Project> archive_project(std::string_view id, bool archived) const;
  // Its tasks stay, without project or milestone.
  Status delete_project(std::string_view id) const;
  // Not archived, by position, then id.
  Result<std::vector<Project>> load_projects(std::string_view workspace_id) const;
  // Most recently archived first.
  Result<std::vector<Project>> load_archived_projects(std::string_view workspace_id) const;
  Result<TaskCounts> project_progress(std::string_view id) const;
  // Only a project of the task's workspace; the task always leaves its milestone.
  Result<Issue> set_issue_project(std::string_view issue_id, std::string_view actor_id,
                                  std::optional<std::string_view> project_id) const;
  // The local folder linked to the project, if any.
  Result<std::optional<std::string>> load_project_folder(std::string_view id) const;

  // Milestones, each new one last in its project's order.
  Result<Milestone> create_milestone(const NewMilestone& milestone) const;
  // Its tasks stay in their project, without a milestone.
  Status delete_milestone(std::string_view id) const;
  // By position, then id.
  Result<std::vector<Milestone>> load_milestones(std::string_view project_id) const;
  Result<TaskCounts> milestone_progress(std::string_view id) const;
  // Only a milestone of the task's own project; none detaches the task.
  Result<Issue> set_issue_milestone(std::string_view issue_id, std::string_view actor_id,
                                    std::optional<std::string_view> milestone_id) const;

  // ---- Columns (columns.cpp) ----
  // Board order (position, then id).
  Result<std::vector<WorkflowState>> load_columns(std::string_view team_id) const;
  Result<WorkflowState> create_column(const NewBoardColumn& column) const;
  // Only the fields given change; answers the column read back.
  Result<WorkflowState> update_column(std::string_view id, std::optional<std::string_view> name,
                                      std::optional<std::string_view> color, std::optional<std::string_view> icon,
                                      std::optional<StateKind> kind) const;
  // Between the column `after` and the column `before`, either optional.
  Result<WorkflowState> move_column(std::string_view id, std::optional<std::string_view> after,
                                    std::optional<std::string_view> before) const;
  // A column holding tasks needs `move_to`, a column of the same board.
  Status delete_column(std::string_view id, std::optional<std::string_view> move_to) const;

  // ---- Templates and repeating work (templates.cpp, recurrences.cpp) ----
  // No team: a template for the whole workspace.
  Result<Template> create_template(std::string_view workspace_id, std::optional<std::string_view> team_id,
                                   std::string_view name, const IssueTemplate& payload) const;
  // Its repeating work goes with it.
  Status delete_template(std::string_view id) const;
  // By position, then id.
  Result<std::vector<Template>> load_templates(std::string_view workspace_id) const;
  // Files the template's task into the team with the template's tags, all in
  // one transaction.
  Result<Issue> create_issue_from_template(std::string_view template_id, std::string_view team_id,
                                           std::string_view creator_id) const;
  // The interval is at least 1, and one step from the first run must be a date we can keep.
  Result<Recurrence> create_recurrence(std::string_view workspace_id, std::string_view team_id,
                                       std::string_view template_id, Cadence cadence, std::int64_t interval,
                                       Timestamp first_run) const;
  // Answers the row as stored afterwards; no journal entry when nothing changed.
  Result<Recurrence> set_recurrence_enabled(std::string_view id, bool enabled) const;
  Status delete_recurrence(std::string_view id) const;
  // By next run.
  Result<std::vector<Recurrence>> load_recurrences(std::string_view workspace_id) const;
  // Files one task for each enabled recurrence due by `now`, moving its
  // schedule past `now` in the task's own transaction; a recurrence whose
  // filing fails is switched off and the sweep goes on.
  Result<std::vector<RecurrenceRun>> run_due_recurrences(Timestamp now, const User& actor) const;

  // ---- Time entries (time_entries.cpp) ----
  // Stops the user's running timer first, in the same transaction.
  Result<TimeEntry> start_timer(std::string_view issue_id, std::string_view user_id) const;
  // None when no timer ran; a timer left running too long ends at its cap.
  Result<std::optional<TimeEntry>> stop_timer(std::string_view user_id) const;
  // A finished span of 1 to 1,440 minutes ending now.
  Result<TimeEntry> log_time(std::string_view issue_id, std::string_view user_id, std::int64_t minutes,
                             std::string_view note) const;
  Result<std::optional<TimeEntry>> load_running_timer(std::string_view user_id) const;
  // Newest start first, then by id.
  Result<std::vector<TimeEntry>> load_issue_time_entries(std::string_view issue_id) const;
  // Only an entry of that task: another task's entry, or one not stored,
  // is left alone and is no error.
  Status delete_time_entry(std::string_view id, std::string_view issue_id) const;

  // ---- Attachments (attachments.cpp) ----
  // The owner is a "task" or a "project"; the data is standard Base64, stored as given.
  Result<Attachment> add_attachment(std::string_view owner_kind, std::string_view owner_id, std::string_view name,
                                    std::string_view mime, std::string_view data) const;
  // Without their data, oldest first.
  Result<std::vector<Attachment>> load_attachments(std::string_view owner_kind, std::string_view owner_id) const;
  // The Base64 text; NotFound "file".
  Result<std::string> load_attachment_data(std::string_view id) const;
  Status delete_attachment(std::string_view id) const;

  // ---- Workspaces, teams, users and members (teams.cpp) ----
  Result<Workspace> create_workspace(std::string_view name, std::string_view slug) const;
  // The stored workspace as it is, else a new one with this id and name.
  Result<Workspace> ensure_workspace(std::string_view id, std::string_view name) const;
  Result<Workspace> load_workspace(std::string_view id) const;
  // The team with its five default columns; the key is normalised first.
  Result<Team> create_team(std::string_view workspace_id, std::string_view name, std::string_view key) const;
  Result<Team> rename_team(std::string_view id, std::string_view name) const;
  // Everything on the team goes with it; a team not stored is no error.
  Status delete_team(std::string_view id) const;
  // As delete_team, but a workspace's last team stays: the count and the
  // deletion share one write transaction, so two deletions cannot both pass.
  // NotFound "team" for an id not stored.
  Status delete_team_unless_last(std::string_view id) const;
  // By key, then id.
  Result<std::vector<Team>> load_teams(std::string_view workspace_id) const;
  Result<Team> load_team(std::string_view id) const;
  // A stored user takes the new e-mail, name and avatar and keeps its creation time.
  Status upsert_user(const User& user) const;
  Result<User> load_user(std::string_view id) const;
  // Everyone who filed, owns or commented on a task of the workspace.
  Result<std::vector<User>> load_workspace_people(std::string_view workspace_id) const;
  // Moves everything that names the old user to the new one, then removes the old user.
  Status rekey_user(std::string_view old_id, const User& user) const;
  // Joining twice keeps the first joined time; leaving as a non-member is no error.
  Status add_team_member(std::string_view team_id, std::string_view user_id) const;
  Status remove_team_member(std::string_view team_id, std::string_view user_id) const;
  // In the order they joined.
  Result<std::vector<TeamMember>> load_team_members(std::string_view team_id) const;

  // ---- Tags and links between tasks (labels_links.cpp) ----
  // Neither tagging nor linking writes history or touches the task's updated time.
  Result<Label> create_label(std::string_view workspace_id, std::string_view name, std::string_view color) const;
  // Takes the tag off every task too.
  Status delete_label(std::string_view id) const;
  // By name, then id.
  Result<std::vector<Label>> load_labels(std::string_view workspace_id) const;
  Result<std::vector<std::string>> load_issue_label_ids(std::string_view issue_id) const;
  // The task's tags become exactly these.
  Status set_issue_labels(std::string_view issue_id, const std::vector<std::string>& label_ids) const;
  // Task id to its tag ids, archived tasks included; tasks without tags are absent.
  Result<std::map<std::string, std::vector<std::string>>> load_workspace_issue_labels(
      std::string_view workspace_id) const;
  // Linking again keeps the first link and its time.
  Result<IssueLink> relate_issues(std::string_view from_id, std::string_view to_id, RelationKind kind) const;
  Status unrelate_issues(std::string_view from_id, std::string_view to_id, RelationKind kind) const;
  // Links that start from the task, then links that point to it.
  Result<std::vector<RelatedIssue>> load_issue_relations(std::string_view issue_id) const;

  // ---- Sticky notes, note files, import and search (stickies.cpp, note_attachments.cpp,
  //      import.cpp, search_corpus.cpp) ----
  // None of these is journalled. The caller stamps `updated_at`; a saved
  // note keeps its workspace, owner and creation time.
  Status save_sticky(const Sticky& sticky) const;
  // NotFound "sticky".
  Result<Sticky> load_sticky(std::string_view id) const;
  // In every workspace, dismissed ones included, most recently updated first.
  Result<std::vector<Sticky>> load_stickies(std::string_view owner_id) const;
  // Its pictures go with it.
  Status delete_sticky(std::string_view id) const;
  // After the note's last picture; brings the note to the top of its owner's list.
  Result<NoteImage> add_note_image(std::string_view sticky_id, std::string_view name, std::string_view mime,
                                   const sqlite::Bytes& bytes) const;
  // Sizes only, the bytes unread; by position, then id.
  Result<std::vector<NoteImage>> load_note_images(std::string_view sticky_id) const;
  // NotFound "image".
  Result<NoteImageData> load_note_image(std::string_view id) const;
  Status delete_note_image(std::string_view id) const;

  // Attaching a file again only takes its new title; answers the stored row.
  Result<NoteAttachment> attach_note(std::string_view issue_id, std::string_view path, std::string_view title) const;
  // Oldest first.
  Result<std::vector<NoteAttachment>> load_note_attachments(std::string_view issue_id) const;
  // An id that names nothing is no error; the file itself is never touched.
  Status detach_note(std::string_view id) const;

  // Files one task per row, each its own change, with the row's tags (made
  // when missing); answers how many tasks were filed. Statuses map to
  // column ids exactly as written.
  Result<std::uint64_t> apply_import(std::string_view workspace_id, std::string_view team_id,
                                     std::string_view actor_id, const ImportPreview& preview,
                                     const std::map<std::string, std::string>& status_map) const;
  // The same, answering how many rows were filed before a failure stopped the rest.
  ImportOutcome file_import(std::string_view workspace_id, std::string_view team_id, std::string_view actor_id,
                            const ImportPreview& preview, const std::map<std::string, std::string>& status_map) const;

  // Tasks, projects, live comments and undismissed notes of the workspace, in that order.
  Result<std::vector<SearchDocument>> load_search_corpus(std::string_view workspace_id) const;
  // The same items in the same order, each handed to `visit` as it is read.
  Status scan_search_corpus(std::string_view workspace_id, const std::function<void(const SearchDocumentView&)>& visit) const;
  // The team's tasks (archived included), its columns' kinds, its tasks'
  // history oldest first, its cycles latest first and each cycle's finished
  // count; each part read on its own.
  Result<TeamHistory> load_team_history(std::string_view team_id) const;

 private:
  std::shared_ptr<Shared> shared_;
  std::string via_ = "app";
  Clock clock_;
};

// The connection, locked for one store operation. Only an exception unwinding
// through the holder poisons the store: the open transaction is rolled back
// (so the file's write lock is never left held for the other programs) and
// every later lock() answers Conflict. Errors answered as values leave the
// store usable; their transaction guards roll back what they wrote.
class StoreLock {
 public:
  StoreLock(StoreLock&& other) noexcept;
  StoreLock& operator=(StoreLock&&) = delete;
  ~StoreLock();

  sqlite::Connection& conn() const;
  sqlite::Connection* operator->() const { return &conn(); }

 private:
  friend class Store;
  explicit StoreLock(Store::Shared* shared);
  Store::Shared* shared_;
  std::unique_lock<std::recursive_mutex> lock_;
  int uncaught_at_start_;
};

inline constexpr int kBusyTimeoutMs = 5000;
inline constexpr const char* kPoisonedMessage = "the database lock was poisoned by a failed write";

// Told of each migration just before it is applied.
using MigrationObserver = std::function<void(const Migration&)>;

// Opens (creating when missing) and migrates the database file.
Result<Store> open_store_file(const std::string& path, const MigrationObserver& observer = {});
// Applies the connection settings to an open connection, then migrates.
Result<Store> open_store(sqlite::Connection conn, const MigrationObserver& observer = {});
// Brings the file to the newest schema; answers the version in force.
Result<std::int32_t> migrate_store(const Store& store, const MigrationObserver& observer = {});

// Changes when another connection commits to the file; compare for equality only.
Result<std::int64_t> data_version(const Store& store);

}  // namespace wenlo
