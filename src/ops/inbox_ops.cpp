/*
 * Reads and marks notifications for whoever acting_user_id resolves; each function settles that id
 * first, and a failure there ends the call before any notification is touched.
 */
#include "core/records/activities.hpp"
#include "ops/inbox_ops.hpp"

#include "core/base/try.hpp"
#include "core/model/activity.hpp"

namespace wenlo {

Result<Inbox> load_inbox(OpsContext& ctx, std::string_view workspace_id, bool unread_only) {
  auto user_id = TRY(acting_user_id(ctx));
  Inbox inbox;
  inbox.updates = TRY(load_notifications(ctx.store, user_id, workspace_id, unread_only));
  // Counted by its own query, because the list also holds updates already read when `unread_only`
  // is false.
  inbox.unread = TRY(count_unread_notifications(ctx.store, user_id, workspace_id));
  return inbox;
}

Result<std::uint64_t> count_unread_updates(OpsContext& ctx, std::string_view workspace_id) {
  auto user_id = TRY(acting_user_id(ctx));
  return TRY(count_unread_notifications(ctx.store, user_id, workspace_id));
}

Result<std::uint64_t> mark_inbox_read(OpsContext& ctx, std::string_view workspace_id) {
  auto user_id = TRY(acting_user_id(ctx));
  return TRY(mark_all_notifications_read(ctx.store, user_id, workspace_id));
}

}  // namespace wenlo
