/*
 * Holds both wordings of the tracker's nouns in one table and picks between them by a stored
 * setting. Changing the wording checks the word, stores it and answers the full list, so a caller
 * needs no second read.
 */
#include "ops/vocabulary.hpp"

#include <string>

#include "core/base/try.hpp"
#include "core/store/settings.hpp"

namespace wenlo {

namespace {

// These two words are both what callers send and what the setting stores, so changing one would
// stop matching databases already written.
constexpr std::string_view kStandard = "standard";
constexpr std::string_view kPlain = "plain";

struct TermRow {
  std::string_view key;
  std::string_view plain_singular;
  std::string_view plain_plural;
  std::string_view standard_singular;
  std::string_view standard_plural;
};

// The key stays the same in both wordings: "cycle" gives "Cycle" and "Cycles" in plain, "Sprint"
// and "Sprints" in standard. Nothing falls back from plural to singular, so a word without a
// separate plural is written twice.
constexpr TermRow kTerms[] = {
    {"issue", "Task", "Tasks", "Issue", "Issues"},
    {"subIssue", "Subtask", "Subtasks", "Sub-issue", "Sub-issues"},
    {"project", "Project", "Projects", "Project", "Projects"},
    {"team", "Team", "Teams", "Team", "Teams"},
    {"workspace", "Workspace", "Workspaces", "Workspace", "Workspaces"},
    {"cycle", "Cycle", "Cycles", "Sprint", "Sprints"},
    {"milestone", "Milestone", "Milestones", "Module", "Modules"},
    {"initiative", "Goal", "Goals", "Epic", "Epics"},
    {"assignee", "Owner", "Owners", "Assignee", "Assignees"},
    {"label", "Tag", "Tags", "Label", "Labels"},
    {"state", "Status", "Statuses", "Workflow state", "Workflow states"},
    {"estimate", "Effort", "Effort", "Story points", "Story points"},
    {"dueDate", "Due", "Dues", "Target date", "Target dates"},
    {"backlog", "Later", "Later", "Backlog", "Backlogs"},
    {"triage", "Inbox", "Inboxes", "Triage", "Triage"},
    {"archive", "Archive", "Archives", "Archive", "Archives"},
    {"velocity", "Pace", "Pace", "Velocity", "Velocity"},
    {"burndown", "Progress", "Progress", "Burndown", "Burndown"},
    {"cycleTime", "Time to done", "Time to done", "Cycle time", "Cycle time"},
    {"wipLimit", "Column limit", "Column limits", "WIP limit", "WIP limits"},
    {"blockedBy", "Waiting on", "Waiting on", "Blocked by", "Blocked by"},
    {"blocks", "Holding up", "Holding up", "Blocks", "Blocks"},
    {"duplicates", "Same as", "Same as", "Duplicates", "Duplicates"},
    {"relates", "Related to", "Related to", "Relates to", "Relates to"},
};

}  // namespace

std::vector<Term> vocabulary_terms(bool standard) {
  std::vector<Term> terms;
  terms.reserve(std::size(kTerms));
  for (const TermRow& row : kTerms) {
    // The views are copied into strings, so the answer does not depend on the table.
    terms.push_back(standard ? Term{std::string(row.key), std::string(row.standard_singular),
                                    std::string(row.standard_plural)}
                             : Term{std::string(row.key), std::string(row.plain_singular),
                                    std::string(row.plain_plural)});
  }
  return terms;
}

Result<bool> uses_standard_wording(const Store& store) {
  // A setting that was never written compares unequal, so a new database reads as plain; a failed
  // read is an error, not plain.
  return TRY(read_setting(store, setting::kVocabulary)) == kStandard;
}

Result<std::vector<Term>> set_vocabulary_wording(OpsContext& ctx, std::string_view wording) {
  // The match is exact: "Standard" is refused, and the stored choice stays as it was.
  if (wording != kStandard && wording != kPlain)
    return fail(invalid_error(std::string(wording) + " is not a vocabulary"));
  // Stored before the terms are built, so a failed write never answers the new wording.
  TRY(write_setting(ctx.store, setting::kVocabulary, wording));
  return vocabulary_terms(wording == kStandard);
}

}  // namespace wenlo
