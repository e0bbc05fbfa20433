/*
 * Both calls find the acting user first and pass that id to the store. If this fails, they return
 * before a comment or a follow is written, so each is tied to a person.
 */
#include "core/records/activities.hpp"
#include "core/records/comments.hpp"
#include "ops/comment_ops.hpp"

#include "core/base/try.hpp"

namespace wenlo {

Result<Comment> post_comment(OpsContext& ctx, std::string_view issue_id, std::string_view body,
                             std::optional<std::string_view> parent_id) {
  auto user_id = TRY(acting_user_id(ctx));
  return add_comment(ctx.store, issue_id, user_id, body, parent_id);
}

Result<bool> set_issue_following(OpsContext& ctx, std::string_view issue_id, bool following) {
  auto user_id = TRY(acting_user_id(ctx));
  if (following)
    TRY(follow_issue(ctx.store, issue_id, user_id));
  else
    TRY(unfollow_issue(ctx.store, issue_id, user_id));
  return following;
}

}  // namespace wenlo
