#include "core/records/users.hpp"
#include "ops/ops_context.hpp"

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/records/first_run.hpp"
#include "core/store/settings.hpp"
#include "core/util/random.hpp"
#include "ops/not_found.hpp"

namespace wenlo {

namespace {

User new_local_user(Timestamp now) {
  User u;
  u.id = new_uuid_v4();
  u.display_name = "You";
  u.created_at = now;
  return u;
}

}  // namespace

Timestamp system_now() { return current_time(); }

Result<std::string> acting_user_id(OpsContext& ctx) {
  if (ctx.resolved_user_id) return *ctx.resolved_user_id;
  std::string id = ctx.explicit_user_id ? *ctx.explicit_user_id : TRY(ensure_local_user(ctx.store, ctx.clock)).id;
  ctx.resolved_user_id = id;
  return id;
}

Result<User> ensure_local_user(const Store& store, const Clock& clock) {
  if (auto id = TRY(read_setting(store, setting::kLocalUserId))) {
    if (auto user = TRY(unless_not_found(load_user(store, *id)))) return std::move(*user);
  }
  // Made inside one write transaction, which looks again: another program
  // starting at the same moment may have made the local user meanwhile.
  return claim_local_user(store, new_local_user(clock()));
}

}  // namespace wenlo
