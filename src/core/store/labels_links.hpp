// What the tag and link operations answer about links between tasks, and the
// tag routines that other operations run inside their own transaction.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/base/timestamp.hpp"
#include "core/model/enums.hpp"
#include "core/model/issue.hpp"
#include "core/model/sync.hpp"
#include "core/sqlite/sqlite.hpp"

namespace wenlo {

// One link as stored: "from blocks to" is one row, read from both ends.
struct IssueLink {
  std::string from_issue_id;
  std::string to_issue_id;
  RelationKind kind = RelationKind::Relates;
  Timestamp created_at;
};

// A task linked to the task asked about; inbound when the link starts from
// the other task (for "a blocks b", b sees a inbound: b waits on a).
struct RelatedIssue {
  Issue issue;
  RelationKind kind = RelationKind::Relates;
  bool inbound = false;
};

// The workspace's tags by name, then id.
Result<std::vector<Label>> query_workspace_labels(sqlite::Connection& conn, std::string_view workspace_id);
// The ids of the task's tags.
Result<std::vector<std::string>> query_issue_label_ids(sqlite::Connection& conn, std::string_view issue_id);
// The new tag, journalled; Conflict when the workspace has a tag of that name.
Status insert_label(sqlite::Connection& conn, const Label& label);
// Puts one tag on the task, keeping the others, and journals the task's tags
// as they now are.
Status add_issue_label(sqlite::Connection& conn, std::string_view issue_id, std::string_view label_id);
// The task's tags become exactly these, journalled as its "labelIds", inside
// the caller's transaction.
Status write_issue_labels(sqlite::Connection& conn, std::string_view issue_id,
                          const std::vector<std::string>& label_ids);
// The same for a task whose workspace is known, journalled at `at`.
Status write_issue_labels_at(sqlite::Connection& conn, std::string_view workspace_id, std::string_view issue_id,
                             const std::vector<std::string>& label_ids, const Hlc& at);

}  // namespace wenlo
