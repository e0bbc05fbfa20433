// Filing a task from a template, with more work in the task's transaction
// (the recurrence sweep advances its schedule there).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <vector>
#include "core/base/core_error.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/records/issue_create.hpp"
#include "core/store/store.hpp"

namespace wenlo {

// Store::create_issue_from_template with `also` run after the template's
// tags are written, in the same transaction.
Result<Issue> file_from_template(const Store& store, std::string_view template_id, std::string_view team_id,
                                 std::string_view creator_id, const NewIssueStep& also);

// Operations on the store handle, each taking its lock itself.
// No team: a template for the whole workspace.
Result<Template> create_template(const Store& store, std::string_view workspace_id,
                                 std::optional<std::string_view> team_id, std::string_view name,
                                 const IssueTemplate& payload);
// Its repeating work goes with it.
Status delete_template(const Store& store, std::string_view id);
// By position, then id.
Result<std::vector<Template>> load_templates(const Store& store, std::string_view workspace_id);
// Files the template's task into the team with the template's tags, all in
// one transaction.
Result<Issue> create_issue_from_template(const Store& store, std::string_view template_id, std::string_view team_id,
                                         std::string_view creator_id);

}  // namespace wenlo
