// Filing a task: work sharing its transaction, and the suggested tag put on
// it after the commit.
#pragma once

#include <functional>

#include "core/base/core_error.hpp"
#include "core/classify/prediction.hpp"
#include "core/model/issue.hpp"
#include "core/store/store.hpp"

namespace wenlo {

struct NewIssue;

// Work that belongs to a new task's own transaction: it runs after the task's
// row, history and journal entry are written, and when it fails the task is
// not filed either.
using NewIssueStep = std::function<Status(sqlite::Connection&, const Issue&)>;

// Store::create_issue with `also` run inside the task's transaction.
Result<Issue> create_issue_with(const Store& store, const NewIssue& input, const NewIssueStep& also);

// Puts the tag of the class on a task that carries none, finding the
// workspace's tag of that name or making it, all in one transaction; Invalid
// for a class that has no tag.
Status apply_suggested_tag(const Store& store, const Issue& issue, SuggestedTag tag);

}  // namespace wenlo
