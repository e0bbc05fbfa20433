// Filing a task from a template, with more work in the task's transaction
// (the recurrence sweep advances its schedule there).
#pragma once

#include <string_view>

#include "core/base/core_error.hpp"
#include "core/model/issue.hpp"
#include "core/store/issue_create.hpp"
#include "core/store/store.hpp"

namespace wenlo {

// Store::create_issue_from_template with `also` run after the template's
// tags are written, in the same transaction.
Result<Issue> file_from_template(const Store& store, std::string_view template_id, std::string_view team_id,
                                 std::string_view creator_id, const NewIssueStep& also);

}  // namespace wenlo
