#include "core/records/columns.hpp"
#include "core/records/cycles.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/teams.hpp"
#include "ops/workspace_choice.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/clock.hpp"
#include "core/base/try.hpp"
#include "core/messages/args.hpp"
#include "core/model/issue.hpp"
#include "core/model/planning.hpp"
#include "core/records/activities.hpp"
#include "core/records/first_run.hpp"
#include "core/store/settings.hpp"
#include "ops/not_found.hpp"

namespace wenlo {

namespace {

constexpr std::int64_t kDay = 86'400;
constexpr std::string_view kSeedSlug = "my-workspace";
constexpr std::string_view kSeedTeamName = "Product";
constexpr std::string_view kSeedTeamKey = "PRD";
constexpr std::int64_t kCycleStartsBefore = 4 * kDay;
constexpr std::int64_t kCycleEndsAfter = 10 * kDay;

// One sample card; days are counted from the time the cards are made.
struct SampleCard {
  std::string_view title;
  Priority priority;
  StateKind column;
  std::optional<std::int64_t> start_in_days;
  std::optional<std::int64_t> due_in_days;
  bool in_cycle;
};

constexpr SampleCard kSampleCards[] = {
    {"Welcome to Wenlo — try dragging this card", Priority::Medium, StateKind::Unstarted, std::nullopt, 3, true},
    {"Press Ctrl+K to jump anywhere", Priority::Low, StateKind::Unstarted, std::nullopt, std::nullopt, false},
    {"This one is already underway", Priority::High, StateKind::Started, -2, 5, true},
    {"And this one is finished", Priority::None, StateKind::Completed, std::nullopt, -1, true},
};

std::optional<Timestamp> days_from(const Timestamp& now, std::optional<std::int64_t> days) {
  if (!days) return std::nullopt;
  return now.plus_seconds(*days * kDay);
}

Result<Cycle> create_sample_cycle(const Store& store, const Team& team, const Timestamp& now) {
  CreateCycleArgs args;
  args.team_id = team.id;
  args.starts_at = now.plus_seconds(-kCycleStartsBefore).value_or(now);
  args.ends_at = now.plus_seconds(kCycleEndsAfter).value_or(now);
  return create_cycle(store, args);
}

Status create_sample_card(const Store& store, const SampleCard& card, const Workspace& workspace, const Team& team,
                          const std::vector<WorkflowState>& columns, const Cycle& cycle, std::string_view user_id,
                          const Timestamp& now) {
  NewIssue draft = new_issue_draft(workspace.id, team.id, user_id, card.title);
  draft.priority = card.priority;
  draft.due_date = days_from(now, card.due_in_days);
  // Filed as of the cycle's start: the sample's cards were in the cycle all
  // along, none "added after it started".
  Issue issue = TRY(create_issue(store.with_clock(fixed_clock(cycle.starts_at)), draft));
  if (auto start = days_from(now, card.start_in_days)) {
    IssuePatch patch;
    patch.start_date = json::Patch<Timestamp>::set(*start);
    TRY(update_issue(store, issue.id, user_id, patch));
  }
  if (card.in_cycle) TRY(set_issue_cycle(store, issue.id, user_id, cycle.id));
  auto column = std::find_if(columns.begin(), columns.end(),
                             [&](const WorkflowState& c) { return c.kind == card.column; });
  if (card.column != StateKind::Unstarted && column != columns.end())
    TRY(move_issue(store, issue.id, user_id, column->id, std::nullopt, std::nullopt));
  // The sample is nobody's work: its making is no change to review or put back.
  return forget_issue_history(store, issue.id);
}

// The sample board of a workspace that was just made: each piece through the
// ordinary store operations, so it is ordinary, journalled data.
Status seed_workspace(const Store& store, const Clock& clock, const Workspace& workspace, std::string_view user_id) {
  Team team = TRY(create_team(store, workspace.id, kSeedTeamName, kSeedTeamKey));
  auto columns = TRY(load_columns(store, team.id));
  Cycle cycle = TRY(create_sample_cycle(store, team, clock()));
  Timestamp now = clock();
  for (const SampleCard& card : kSampleCards)
    TRY(create_sample_card(store, card, workspace, team, columns, cycle, user_id, now));
  return write_setting(store, setting::kBootstrapped, clock().to_text());
}

Result<Workspace> seeded_if_new(const Store& store, const Clock& clock, WorkspaceClaim claim,
                                std::string_view user_id) {
  if (claim.created) TRY(seed_workspace(store, clock, claim.workspace, user_id));
  return std::move(claim.workspace);
}

}  // namespace

const std::array<std::string_view, 5> kSampleTitles = {kSampleCards[0].title, kSampleCards[1].title,
                                                       kSampleCards[2].title, kSampleCards[3].title,
                                                       "Press Cmd+K to jump anywhere"};

NewIssue new_issue_draft(std::string_view workspace_id, std::string_view team_id, std::string_view creator_id,
                         std::string_view title) {
  NewIssue draft;
  draft.workspace_id = workspace_id;
  draft.team_id = team_id;
  draft.creator_id = creator_id;
  draft.title = title;
  return draft;
}

Result<Workspace> ensure_workspace(const Store& store, const Clock& clock, std::string_view user_id,
                                   std::string_view name, std::optional<std::string_view> id) {
  if (id) {
    if (auto found = TRY(unless_not_found(load_workspace(store, *id)))) {
      TRY(write_setting(store, setting::kActiveWorkspaceId, *id));
      return std::move(*found);
    }
    return seeded_if_new(store, clock, TRY(claim_workspace_by_id(store, user_id, *id, name)), user_id);
  }
  if (auto active = TRY(read_setting(store, setting::kActiveWorkspaceId))) {
    if (auto found = TRY(unless_not_found(load_workspace(store, *active)))) return std::move(*found);
  }
  // Falling back to the first workspace, or making the first one, is decided
  // inside one write transaction: two programs starting on a new file at once
  // must end up with one workspace, seeded once.
  return seeded_if_new(store, clock, TRY(claim_active_workspace(store, user_id, name, kSeedSlug)), user_id);
}

}  // namespace wenlo
