#include "core/records/columns.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/issue_reads.hpp"
#include "ops/session_ops.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "core/base/try.hpp"
#include "core/model/activity.hpp"
#include "core/sessions/change_sessions.hpp"
#include "core/records/activities.hpp"
#include "core/model/issue_changes.hpp"
#include "core/store/store.hpp"

namespace wenlo {

namespace {

constexpr std::uint64_t kDefaultActivities = 200;
constexpr std::uint64_t kMostActivities = 1000;

// The write found nothing to put back: the task or the column is gone, or
// the earlier value is refused.
bool skipped_write(const CoreError& e) { return e.kind() == ErrorKind::NotFound || e.kind() == ErrorKind::Invalid; }

// Whether the task still shows what the change wrote; a task gone shows nothing.
Result<bool> still_written(const Store& store, const Activity& change) {
  auto task = load_issue(store, change.issue_id);
  if (!task) {
    if (task.error().kind() == ErrorKind::NotFound) return false;
    return fail(task.error());
  }
  auto columns = TRY(load_columns(store, task->team_id));
  auto column = std::find_if(columns.begin(), columns.end(), [&](const WorkflowState& c) { return c.id == task->state_id; });
  return still_holds_written_value(change.kind, *task, column == columns.end() ? std::string_view() : column->name);
}

// What a batch can still put back, run by run (a task's changes of one field,
// newest first): a run counts while the task holds what its newest change
// wrote and the run changed the field at all. A batch put back (its put-back
// may join it) or written over since offers nothing.
Result<std::uint64_t> still_reversible(const Store& store, const ChangeSession& session) {
  std::map<std::pair<std::string, std::size_t>, std::vector<const Activity*>> runs;
  for (const Activity& change : session.entries)
    if (activity_undo_value(change.kind)) runs[{change.issue_id, change.kind.index()}].push_back(&change);
  std::uint64_t live = 0;
  for (const auto& [field, run] : runs) {
    // Changes of one instant have no order among them: the newest is
    // whichever of the latest instant the task still shows, the oldest any
    // of the earliest.
    const Activity* newest = nullptr;
    for (const Activity* change : run) {
      if (change->created_at != run.front()->created_at) break;
      if (TRY(still_written(store, *change))) {
        newest = change;
        break;
      }
    }
    if (!newest) continue;
    bool changed = false;
    for (auto it = run.rbegin(); it != run.rend() && (*it)->created_at == run.back()->created_at; ++it)
      changed = changed || run_changes_the_field((*it)->kind, newest->kind);
    if (changed) live += run.size();
  }
  return live;
}

Status drop_spent_changes(const Store& store, std::vector<ChangeSession>& sessions) {
  for (ChangeSession& session : sessions)
    if (session.reversible > 0) session.reversible = TRY(still_reversible(store, session));
  return {};
}

}  // namespace

Result<std::vector<ChangeSession>> recent_change_sessions(const OpsContext& ctx, std::string_view workspace_id,
                                                          std::optional<std::uint64_t> limit) {
  std::uint64_t wanted = std::clamp<std::uint64_t>(limit.value_or(kDefaultActivities), 1, kMostActivities);
  auto activities = TRY(load_workspace_activities(ctx.store, workspace_id, static_cast<std::int64_t>(wanted)));
  auto sessions = change_sessions(activities);
  TRY(drop_spent_changes(ctx.store, sessions));
  return sessions;
}

Result<std::uint64_t> undo_activities(OpsContext& ctx, const std::vector<std::string>& ids) {
  std::string actor = TRY(acting_user_id(ctx));
  auto activities = TRY(activities_by_ids(ctx.store, ids));
  std::vector<const Activity*> pending;
  for (const Activity& a : activities)
    if (activity_undo_value(a.kind)) pending.push_back(&a);

  // Changes made in one instant have no order among them: one skipped because
  // its field held another value is tried again once a change of the batch
  // has put that value back, until a pass puts nothing back.
  std::uint64_t undone = 0;
  for (bool progress = true; progress && !pending.empty();) {
    progress = false;
    std::vector<const Activity*> held_back;
    for (const Activity* a : pending) {
      auto holds = [a](const Issue& task, std::string_view column_name) {
        return still_holds_written_value(a->kind, task, column_name);
      };
      auto written = update_issue_if(ctx.store, a->issue_id, actor, *activity_undo_value(a->kind), holds);
      if (written) {
        ++undone;
        progress = true;
      } else if (written.error().kind() == ErrorKind::Conflict) {
        held_back.push_back(a);
      } else if (!skipped_write(written.error())) {
        return fail(written.error());
      }
    }
    pending = std::move(held_back);
  }
  return undone;
}

}  // namespace wenlo
