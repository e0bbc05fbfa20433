// What the tag and link operations answer about links between tasks, and the
// tag routines that other operations run inside their own transaction.
#pragma once

#include <map>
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
class Store;
}

namespace wenlo {

class Store;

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

// The links whose two ends are both among `issue_ids`, each once, from the
// task that owns it; one read however many tasks are asked about.
Result<std::vector<IssueLink>> load_relations_among(const Store& store, const std::vector<std::string>& issue_ids);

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

// Operations on the store handle, each taking its lock itself.
// Neither tagging nor linking writes history or touches the task's updated time.
Result<Label> create_label(const Store& store, std::string_view workspace_id, std::string_view name,
                           std::string_view color);
// Takes the tag off every task too.
Status delete_label(const Store& store, std::string_view id);
// By name, then id.
Result<std::vector<Label>> load_labels(const Store& store, std::string_view workspace_id);
Result<std::vector<std::string>> load_issue_label_ids(const Store& store, std::string_view issue_id);
// The task's tags become exactly these.
Status set_issue_labels(const Store& store, std::string_view issue_id, const std::vector<std::string>& label_ids);
// Task id to its tag ids, archived tasks included; tasks without tags are absent.
Result<std::map<std::string, std::vector<std::string>>> load_workspace_issue_labels(const Store& store,
                                                                                    std::string_view workspace_id);
// Linking again keeps the first link and its time.
Result<IssueLink> relate_issues(const Store& store, std::string_view from_id, std::string_view to_id,
                                RelationKind kind);
Status unrelate_issues(const Store& store, std::string_view from_id, std::string_view to_id, RelationKind kind);
// Links that start from the task, then links that point to it.
Result<std::vector<RelatedIssue>> load_issue_relations(const Store& store, std::string_view issue_id);

}  // namespace wenlo
