// Planning in time: cycles with their progress and days left, finishing a
// cycle, filing from a template and scheduling repeating work. "Now" is
// the context's clock.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/base/core_error.hpp"
#include "core/messages/args.hpp"
#include "core/messages/results_planning.hpp"
#include "core/model/planning.hpp"
#include "ops/ops_context.hpp"

namespace wenlo {

// Finished ones too, latest start first.
Result<std::vector<CycleSummary>> list_cycle_summaries(OpsContext& ctx, std::string_view team_id);
// The open cycle running now, if any.
Result<std::optional<CycleSummary>> running_cycle_summary(OpsContext& ctx, std::string_view team_id);
Result<CycleSummary> create_cycle_with_summary(OpsContext& ctx, const CreateCycleArgs& args);
// Unfinished work goes on to the next cycle; run again after a failure, it
// carries on where it stopped.
Result<CycleCompletion> finish_cycle(OpsContext& ctx, std::string_view cycle_id);
Result<Issue> move_issue_to_cycle(OpsContext& ctx, std::string_view issue_id, std::optional<std::string_view> cycle_id);

// Filed into `team_id`, which must be a team of the template's workspace.
Result<Issue> issue_from_template(OpsContext& ctx, std::string_view template_id, std::string_view team_id);
// The first run is one cadence step after now.
Result<Recurrence> schedule_recurrence(OpsContext& ctx, const CreateRecurrenceArgs& args);

CycleSummary summarize_cycle_at(Cycle cycle, CycleCounts counts, Timestamp now);
Result<CycleSummary> summarize_cycle(OpsContext& ctx, Cycle cycle);

}  // namespace wenlo
