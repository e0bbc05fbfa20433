// Comments on tasks: adding, reading and deleting them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/model/issue.hpp"

namespace wenlo {

class Store;

// Tells the task's followers, then makes the author one.
Result<Comment> add_comment(const Store& store, std::string_view issue_id, std::string_view author_id,
                            std::string_view body, std::optional<std::string_view> parent_id);
// Tombstones included, oldest first.
Result<std::vector<Comment>> load_issue_comments(const Store& store, std::string_view issue_id);
// Leaves a tombstone; NotFound "comment" when there is no live comment.
Status delete_comment(const Store& store, std::string_view id);

}  // namespace wenlo
