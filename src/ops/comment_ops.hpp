// What a person does on a task's thread: commenting, and following it.
#pragma once

#include <optional>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/model/issue.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

// Posted by the acting user, who then follows the task.
Result<Comment> post_comment(OpsContext& ctx, std::string_view issue_id, std::string_view body,
                             std::optional<std::string_view> parent_id);
// Answers `following`; following twice or unfollowing a task not followed is no error.
Result<bool> set_issue_following(OpsContext& ctx, std::string_view issue_id, bool following);

}  // namespace wenlo
