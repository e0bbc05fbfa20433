#include "ops/session_ops.hpp"

#include <algorithm>

#include "core/base/try.hpp"
#include "core/model/activity.hpp"
#include "core/sessions/change_sessions.hpp"
#include "core/store/activities.hpp"
#include "core/store/issue_changes.hpp"
#include "core/store/store.hpp"

namespace wenlo {

namespace {

constexpr std::uint64_t kDefaultActivities = 200;
constexpr std::uint64_t kMostActivities = 1000;

// The write found nothing to put back: the task or the column is gone, or
// the earlier value is refused.
bool skipped_write(const CoreError& e) { return e.kind() == ErrorKind::NotFound || e.kind() == ErrorKind::Invalid; }

}  // namespace

Result<std::vector<ChangeSession>> recent_change_sessions(const OpsContext& ctx, std::string_view workspace_id,
                                                          std::optional<std::uint64_t> limit) {
  std::uint64_t wanted = std::clamp<std::uint64_t>(limit.value_or(kDefaultActivities), 1, kMostActivities);
  auto activities = TRY(ctx.store.load_workspace_activities(workspace_id, static_cast<std::int64_t>(wanted)));
  return change_sessions(activities);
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
      auto written = ctx.store.update_issue_if(a->issue_id, actor, *activity_undo_value(a->kind), holds);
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
