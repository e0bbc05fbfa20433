// Filing a task: work sharing its transaction, and the suggested tag put on
// it after the commit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"
#include "core/classify/prediction.hpp"
#include "core/model/issue.hpp"
#include "core/model/sync.hpp"
#include "core/model/issue_changes.hpp"
#include "core/store/store.hpp"

namespace wenlo {

struct NewIssue;

// Work that belongs to a new task's own transaction: it runs after the task's
// row, history and journal entry are written, and when it fails the task is
// not filed either.
using NewIssueStep = std::function<Status(sqlite::Connection&, const Issue&)>;

// Store::create_issue with `also` run inside the task's transaction.
Result<Issue> create_issue_with(const Store& store, const NewIssue& input, const NewIssueStep& also);

// The classifier's settings, read once by whoever files many tasks.
struct ClassifierSettings {
  bool auto_priority = false;
  bool auto_tag = false;
};
Result<ClassifierSettings> read_classifier_settings(const Store& store);

// What the classifier adds to a new task: the priority to write, and the tag
// class to put on it when suggested tags are on.
struct Suggestion {
  Priority priority;
  std::optional<SuggestedTag> tag;
};
Suggestion suggest_for(const NewIssue& input, std::string_view title, ClassifierSettings settings);

// The team's next number, not yet taken: the greater of its counter and its
// highest number plus one. Invalid when no number is left.
Result<std::int64_t> free_issue_number(sqlite::Connection& conn, std::string_view team_id);
// `number` itself, or Invalid when it is the one number never handed out.
Result<std::int64_t> checked_issue_number(std::int64_t number);
// Moves the team's counter to `next`.
Status store_next_issue_number(sqlite::Connection& conn, std::string_view team_id, std::int64_t next,
                               const Timestamp& now);

// Where a new task goes.
struct IssuePlace {
  std::int64_t number = 0;
  std::string state_id;
  std::string position;
};
// The row of a new task filed at `now`, with a fresh id.
Issue new_issue_row(const Store& store, const NewIssue& input, std::string title, Priority priority, IssuePlace place,
                    const Timestamp& now);
// The new task's row, history, followers and journal entry, inside the
// caller's transaction.
Status write_new_issue(sqlite::Connection& conn, const Store& store, const Issue& issue);
// Puts the suggested tag on a task just filed; a failure is logged, never answered.
void tag_new_issue(const Store& store, const Issue& issue, std::optional<SuggestedTag> tag);

// Puts the tag of the class on a task that carries none, finding the
// workspace's tag of that name or making it, all in one transaction; Invalid
// for a class that has no tag.
Status apply_suggested_tag(const Store& store, const Issue& issue, SuggestedTag tag);

// Operations on the store handle, each taking its lock itself.
// Files the task, then puts a suggested tag on it and runs the team's rules;
// answers the task as they left it.
Result<Issue> create_issue(const Store& store, const NewIssue& issue);

}  // namespace wenlo
