// Editing, moving and deleting tasks.
#include "core/records/issue_edit.hpp"

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/json/value_tree.hpp"
#include "core/position/order_key.hpp"
#include "core/records/activities.hpp"
#include "core/records/issue_queries.hpp"
#include "core/records/issue_reads.hpp"
#include "core/store/query.hpp"
#include "core/store/row_mappers.hpp"
#include "core/records/rules.hpp"
#include "core/records/workspace_checks.hpp"
#include "core/replica/journal.hpp"
#include "core/replica/row_journal.hpp"
#include "core/text/text_document.hpp"
#include "core/util/base64.hpp"
#include "core/util/unicode.hpp"

namespace wenlo {

namespace {

// Every journal entry this code writes, for an edit, a move or a delete, carries this one name. It
// is the same word that write_new_issue uses for the insert, so a task's entries all stand under
// one entity.
constexpr std::string_view kIssueEntity = "issues";

template <class T>
std::optional<T> patched_value(const json::Patch<T>& p) {
  // Cleared and unchanged both come out as nullopt, which is bound as NULL. A caller therefore has
  // to rule out an unchanged field first, or it would wipe the column.
  return p.is_set() ? std::optional<T>(p.value) : std::nullopt;
}

// One column of the task set to the patched value, or to NULL when cleared.
template <class T>
Status set_patched(sqlite::Connection& conn, std::string_view sql, std::string_view id, const json::Patch<T>& p) {
  if (p.is_unchanged()) return {};
  return run_sql(conn, sql, id, patched_value(p));
}

// A parent whose chain of parents leads back to the task would make the task
// its own ancestor, and walks up the parents would never end.
Status refuse_parent(sqlite::Connection& conn, std::string_view id, std::string_view parent_id) {
  // The query below would catch this case as well, since its chain starts with the parent itself.
  // Testing it first gives the plainer message and saves the walk.
  if (parent_id == id) return fail(invalid_error("A task cannot be its own subtask."));
  // The chain starts at the proposed parent and climbs. If A is the parent of B and B of C,
  // putting A under C walks C, B, A, finds A once and is refused. UNION drops rows already seen,
  // so the walk ends even if the stored parents already form a loop.
  auto loops = query_first(conn,
                           "WITH RECURSIVE chain(id) AS (SELECT ?1 UNION SELECT i.parent_id FROM issues i "
                           "JOIN chain c ON i.id = c.id WHERE i.parent_id IS NOT NULL) "
                           "SELECT count(*) FROM chain WHERE id = ?2",
                           integer_column, parent_id, id);
  if (!loops) return fail(loops.error());
  if (loops->value_or(0) > 0) return fail(invalid_error("A task cannot be a subtask of its own subtask."));
  return {};
}

// The description through the task's text document; answers the update of
// the change, none when the document already held the text.
Result<std::optional<TextBytes>> write_description(sqlite::Connection& conn, const Issue& before,
                                                   std::string_view text) {
  // The stored document is the base for the edit, not the plain description column, so that the
  // change is worked out against the state the task already has.
  auto state = TRY(query_description_state(conn, before.id));
  // A task without a document yet starts from its text as every device would.
  auto doc = TRY(state && !state->empty() ? load_document(*state)
                                          : Result<TextDocument>(document_from_text(before.description)));
  auto update = set_document_text(doc, text);
  if (!update) return std::optional<TextBytes>();
  // Text and document bytes go in with one statement, and the text is read back from the document
  // instead of taken from the argument, so the two columns agree.
  TRY(run_sql(conn, "UPDATE issues SET description = ?2, description_state = ?3 WHERE id = ?1", before.id,
              document_text(doc), encode_document(doc)));
  return update;
}

// The column, and the completion time its kind calls for.
Status write_column(sqlite::Connection& conn, const Issue& before, const std::string& state_id, const Timestamp& now) {
  // This both checks that the column belongs to the task's team and gives the kind that decides
  // the completion time. It comes before the first write, so a foreign column changes nothing.
  auto kind = TRY(require_team_state(conn, state_id, before.team_id));
  TRY(run_sql(conn, "UPDATE issues SET state_id = ?2 WHERE id = ?1", before.id, state_id));
  return run_sql(conn, "UPDATE issues SET completed_at = ?2 WHERE id = ?1", before.id,
                 completion_time(kind, before.completed_at, now));
}

// A patch being written: the task before it, and the description's
// document update once the description is written.
struct PatchWriting {
  // These are references to write_patch's own arguments, so the struct must not outlive that call.
  sqlite::Connection& conn;
  const Issue& before;
  const IssuePatch& patch;
  const Timestamp& now;
  std::optional<TextBytes> description_update;
};

// One field of the patch, when given, written as its row of the table says.
template <class M, PatchWrite W>
Status write_patch_field(PatchWriting& w, const IssuePatchField<M, W>& field) {
  const M& value = w.patch.*field.member;
  // A field the patch leaves out issues no statement, so its column keeps what it holds.
  if (!patch_given(value)) return {};
  // Only the column name is joined into the SQL, and it comes from the field table. The value and
  // the id are always bound.
  const std::string sql = "UPDATE issues SET " + std::string(field.column) + " = ?2 WHERE id = ?1";
  const std::string& id = w.before.id;
  // The branch is picked at compile time, so each field compiles only the code that fits its own
  // type. A field with a new kind of write needs its own branch here, or it falls into the last
  // one, which treats the value as a column id.
  if constexpr (W == PatchWrite::Column) {
    return run_sql(w.conn, sql, id, patched_value(value));
  } else if constexpr (W == PatchWrite::Trimmed) {
    return run_sql(w.conn, sql, id, trim_white_space(*value));
  } else if constexpr (W == PatchWrite::Document) {
    // The statement built above is not used here, because write_description sets two columns
    // itself and may find nothing to write.
    w.description_update = TRY(write_description(w.conn, w.before, *value));
    return {};
  } else if constexpr (W == PatchWrite::Word) {
    return run_sql(w.conn, sql, id, json::word_of(*value));
  } else if constexpr (W == PatchWrite::Archive) {
    // The patch carries a yes or no while the column holds a time: true stores the patch's time
    // and false stores NULL.
    return run_sql(w.conn, sql, id, *value ? std::optional<Timestamp>(w.now) : std::nullopt);
  } else {
    return write_column(w.conn, w.before, *value, w.now);
  }
}

// The field writes of a patch, one statement each, in the table's order;
// answers the description's document update, if the description changed.
Result<std::optional<TextBytes>> write_patch(sqlite::Connection& conn, const Issue& before, const IssuePatch& patch,
                                             const Timestamp& now) {
  PatchWriting writing{conn, before, patch, now, std::nullopt};
  Status s;
  // The fold runs the fields from left to right. After the first failure the conditional just
  // hands that status on, so no later field is written and the TRY below answers the first error.
  std::apply([&](const auto&... field) { ((s = s ? write_patch_field(writing, field) : s), ...); },
             kIssuePatchFields);
  TRY(s);
  return std::move(writing.description_update);
}

// The task read back after its writes, with one history row per difference.
struct Reread {
  Issue after;
  StateNames names;
};

Result<Reread> reread_and_record(sqlite::Connection& conn, const Store& store, std::string_view via,
                                 const Issue& before, std::string_view actor_id) {
  // The task is read again instead of being patched in memory, so the history, notices and journal
  // entry see what was really stored, such as a trimmed title or a derived completion time. All
  // field writes must therefore come before this call.
  auto after = TRY(query_issue_by_id(conn, before.id));
  auto names = TRY(workflow_state_names(conn));
  for (const ActivityKind& kind : issue_change_activities(before, after, names)) {
    TRY(record_activity(conn, via, store.now(), before.id, actor_id, kind));
  }
  return Reread{std::move(after), std::move(names)};
}

// The new owner follows and hears of it; the previous owner hears too.
Status tell_owners(sqlite::Connection& conn, const Store& store, const Issue& before, const Issue& after,
                   std::string_view actor_id) {
  // Callers come here only when the owner differs. Going from one owner to another sends both
  // notices, a first owner gets only the first, and clearing the owner sends only the second. The
  // previous owner is not unsubscribed here.
  if (after.assignee_id) {
    TRY(subscribe_to_issue(conn, store, after.id, *after.assignee_id));
    TRY(record_notifications(conn, store, after.workspace_id, after.id, actor_id, {*after.assignee_id}, update::Assigned{}));
  }
  if (before.assignee_id)
    return record_notifications(conn, store, after.workspace_id, after.id, actor_id, {*before.assignee_id},
                                update::Unassigned{});
  return {};
}

// The fields that changed, and the description's update beside them.
Status journal_patch(sqlite::Connection& conn, const Issue& before, const Issue& after,
                     const std::optional<TextBytes>& description_update) {
  auto fields = diff_fields(json::to_value(before), json::to_value(after), {});
  // An insert journals the whole encoded document under this name, while an edit journals only the
  // update that set_document_text answered.
  if (description_update) fields.push_back(FieldOp{"descriptionUpdate", base64_encode(*description_update), {}});
  return journal_local_op(conn, after.workspace_id, kIssueEntity, after.id, OpKind::Update, std::move(fields));
}

// A neighbour's key. It has to stand in the column the task moves to: a key
// taken from another column, or a task that is gone, would put the task at a
// place the person never pointed at.
Result<std::optional<std::string>> neighbour_position(sqlite::Connection& conn, std::optional<std::string_view> id,
                                                      std::string_view state_id) {
  // No neighbour given is not an error: it leaves that side of the new place open.
  if (!id) return std::optional<std::string>();
  auto found = TRY(query_first(conn, "SELECT state_id, position FROM issues WHERE id = ?1", row_to_string_pair, *id));
  if (!found) return fail(not_found_error("task", *id));
  if (found->first != state_id) return fail(invalid_error("A task can only be placed beside tasks of its new column."));
  return std::optional<std::string>(std::move(found->second));
}

// The key after the column's last other open task, or between the neighbours.
Result<std::string> move_position(sqlite::Connection& conn, std::string_view id, std::string_view state_id,
                                  std::optional<std::string_view> before, std::optional<std::string_view> after) {
  auto lower = TRY(neighbour_position(conn, before, state_id));
  auto upper = TRY(neighbour_position(conn, after, state_id));
  // The column's end is looked up only when neither neighbour is given. With just one, the key is
  // bounded on that side alone. The task itself is left out of the lookup, so a move within its
  // own column is not measured against its old place.
  if (!lower && !upper) {
    auto last = TRY(query_last_position_in_state(conn, state_id, id));
    lower = std::move(last);
  }
  return order_key_between(lower, upper);
}

UpdateKind move_update(StateKind kind, const Issue& before, const Issue& after, const StateNames& names) {
  // A task that already had a completion time was finished before, so going from one finished
  // column to another is told as a change of status, not as a second completion.
  if (is_finished(kind) && !before.completed_at) return update::Completed{};
  auto name = names.find(after.state_id);
  return update::StateChanged{
      status_name_or_placeholder(name == names.end() ? std::nullopt : std::optional<std::string>(name->second))};
}

}  // namespace

// ---- shared routines ----

Result<StateNames> workflow_state_names(sqlite::Connection& conn) {
  auto pairs = TRY(query_all(conn, "SELECT id, name FROM workflow_states", row_to_string_pair));
  return StateNames(std::make_move_iterator(pairs.begin()), std::make_move_iterator(pairs.end()));
}

std::string status_name_or_placeholder(const std::optional<std::string>& name) {
  return name ? *name : "a new status";
}


// Rows come out in this fixed order, one for each difference. Description and position are not
// compared, so editing only the text or reordering within a column leaves no history row.
std::vector<ActivityKind> issue_change_activities(const Issue& before, const Issue& after, const StateNames& names) {
  std::vector<ActivityKind> out;
  auto name_of = [&](const std::string& id) -> std::optional<std::string> {
    auto it = names.find(id);
    return it == names.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  if (before.title != after.title) out.push_back(activity::TitleChanged{before.title, after.title});
  // A column whose name is not found is recorded without a name on the old side and by its id on
  // the new side.
  if (before.state_id != after.state_id)
    out.push_back(activity::StateChanged{name_of(before.state_id), name_of(after.state_id).value_or(after.state_id),
                                         before.state_id});
  if (before.priority != after.priority)
    out.push_back(activity::PriorityChanged{std::string(json::word_of(before.priority)),
                                            std::string(json::word_of(after.priority))});
  if (before.assignee_id != after.assignee_id)
    out.push_back(activity::AssigneeChanged{before.assignee_id, after.assignee_id});
  if (before.due_date != after.due_date) out.push_back(activity::DueDateChanged{before.due_date, after.due_date});
  if (before.estimate != after.estimate) out.push_back(activity::EstimateChanged{before.estimate, after.estimate});
  if (before.parent_id != after.parent_id) out.push_back(activity::ParentChanged{before.parent_id, after.parent_id});
  // Only the presence of the time counts, so a changed archive time on a task that stays archived
  // is no event.
  if (!before.archived_at && after.archived_at) out.push_back(activity::Archived{});
  if (before.archived_at && !after.archived_at) out.push_back(activity::Unarchived{});
  return out;
}

std::optional<Timestamp> completion_time(StateKind kind, const std::optional<Timestamp>& had, const Timestamp& now) {
  // Leaving the finished columns clears the time, so a task reopened and finished again gets a new
  // one. A task finished at 10:00 and moved at 12:00 to another finished column keeps 10:00.
  if (!is_finished(kind)) return std::nullopt;
  return had ? had : std::optional<Timestamp>(now);
}

Result<StateKind> require_team_state(sqlite::Connection& conn, std::string_view state_id, std::string_view team_id) {
  // Matching id and team together makes another team's column answer NotFound, just like one that
  // does not exist.
  auto word = TRY(query_first(conn, "SELECT kind FROM workflow_states WHERE id = ?1 AND team_id = ?2", text_column,
                              state_id, team_id));
  if (!word) return fail(not_found_error("status", state_id));
  return parse_state_kind(*word);
}

// ---- committed changes ----

Result<TaskChange> commit_issue_patch(const Store& store, std::string_view id, std::string_view actor_id,
                                      const IssuePatch& patch, const IssueCheck* check) {
  const std::string& via = store.via();
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<TaskChange> {
    // The task is read inside the transaction, so the caller's check, the validation and the later
    // comparison all work from the same row.
    auto before = TRY(query_issue_by_id(conn, id));
    if (check) {
      auto column = TRY(query_first(conn, "SELECT name FROM workflow_states WHERE id = ?1", text_column,
                                    before.state_id));
      if (!(*check)(before, column.value_or(""))) return fail(conflict_error("The task has changed since."));
    }
    if (patch.title && trim_white_space(*patch.title).empty()) return fail(invalid_error("A task needs a title."));
    // Only a new parent needs these checks, as clearing the parent cannot form a loop.
    if (patch.parent_id.is_set()) {
      TRY(require_in_workspace(conn, WorkspaceRow::Issue, patch.parent_id.value, before.workspace_id));
      TRY(refuse_parent(conn, id, patch.parent_id.value));
    }
    Timestamp now = store.now();
    auto description_update = TRY(write_patch(conn, before, patch, now));
    // The time moves even when every patched value equals the old one. It has to be written before
    // the task is read back, so that the answer and the journal entry carry it.
    TRY(run_sql(conn, "UPDATE issues SET updated_at = ?2 WHERE id = ?1", id, now));
    auto reread = TRY(reread_and_record(conn, store, via, before, actor_id));
    Issue& after = reread.after;
    bool owner_changed = before.assignee_id != after.assignee_id;
    if (owner_changed) {
      TRY(tell_owners(conn, store, before, after, actor_id));
    }
    TRY(journal_patch(conn, before, after, description_update));
    // This moves the task out of reread, so everything that reads `after` has to come earlier. The
    // owner comparison is kept in a flag for that reason.
    TaskChange change{std::move(after), std::nullopt};
    if (owner_changed) change.event.emplace(trigger::OwnerChanged{});
    return change;
  });
}

Result<TaskChange> commit_issue_move(const Store& store, std::string_view id, std::string_view actor_id,
                                     std::string_view state_id, std::optional<std::string_view> before_id,
                                     std::optional<std::string_view> after_id) {
  const std::string& via = store.via();
  return in_transaction(store, [&](sqlite::Connection& conn) -> Result<TaskChange> {
    auto before = TRY(query_issue_by_id(conn, id));
    auto kind = TRY(require_team_state(conn, state_id, before.team_id));
    auto position = TRY(move_position(conn, id, state_id, before_id, after_id));
    Timestamp now = store.now();
    // Column, place and completion time change in one statement, after the column and both
    // neighbours have been checked.
    TRY(run_sql(conn,
                "UPDATE issues SET state_id = ?2, position = ?3, completed_at = ?4, updated_at = ?5 "
                "WHERE id = ?1",
                id, state_id, position, completion_time(kind, before.completed_at, now), now));
    auto reread = TRY(reread_and_record(conn, store, via, before, actor_id));
    Issue& after = reread.after;
    bool column_changed = before.state_id != after.state_id;
    // Reordering within the same column notifies nobody and starts no rules, but it is still
    // journalled below.
    if (column_changed) {
      auto followers = TRY(issue_subscribers(conn, id));
      TRY(record_notifications(conn, store, after.workspace_id, id, actor_id, followers,
                               move_update(kind, before, after, reread.names)));
    }
    TRY(journal_update(conn, after.workspace_id, kIssueEntity, id, json::to_value(before), json::to_value(after)));
    TaskChange change{std::move(after), std::nullopt};
    if (column_changed) change.event.emplace(trigger::MovedTo{std::string(state_id)});
    return change;
  });
}

// ---- store operations ----

namespace {

// The rules follow the committed change, each in its own transaction.
Result<Issue> after_commit(const Store& store, std::string_view id, std::string_view actor_id, TaskChange change) {
  // Without an event no rules run, so the committed task is the answer as it stands. Otherwise a
  // rule may have changed the task, and it is loaded again.
  if (!change.event) return std::move(change.issue);
  run_rules_after_commit(store, id, *change.event, actor_id);
  return load_issue(store, id);
}

}  // namespace

Result<Issue> update_issue(const Store& store, std::string_view id, std::string_view actor_id,
                           const IssuePatch& patch) {
  // An empty patch opens no write, so the task's updated time, history and journal stay as they
  // are.
  if (patch.empty()) return load_issue(store, id);
  return after_commit(store, id, actor_id, TRY(commit_issue_patch(store, id, actor_id, patch)));
}

Result<Issue> update_issue_if(const Store& store, std::string_view id, std::string_view actor_id,
                              const IssuePatch& patch, const IssueCheck& check) {
  // There is no shortcut for an empty patch here: the check still has to be asked, and when it
  // passes the updated time moves. A refused check returns before any rules run.
  return after_commit(store, id, actor_id, TRY(commit_issue_patch(store, id, actor_id, patch, &check)));
}

Result<Issue> move_issue(const Store& store, std::string_view id, std::string_view actor_id, std::string_view state_id,
                         std::optional<std::string_view> before, std::optional<std::string_view> after) {
  return after_commit(store, id, actor_id, TRY(commit_issue_move(store, id, actor_id, state_id, before, after)));
}

Status delete_issue(const Store& store, std::string_view id) {
  return in_transaction(store, [&](sqlite::Connection& conn) -> Status {
    // The workspace is found through the task, so it must be read while the row still exists. The
    // journal entry and the delete share the transaction, so neither is kept without the other.
    auto workspace = TRY(require_issue_workspace(conn, id));
    TRY(record_delete_op(conn, workspace, kIssueEntity, id));
    return run_sql(conn, "DELETE FROM issues WHERE id = ?1", id);
  });
}

}  // namespace wenlo
