/*
 * Adds the acting user, the current time and computed figures to the store's cycle, template and
 * recurrence calls. The summaries share one path: a cycle is loaded or created, its counts are
 * read, and the days left are worked out from the context's clock.
 */
#include "core/records/cycles.hpp"
#include "core/records/recurrences.hpp"
#include "core/records/templates.hpp"
#include "ops/cycle_ops.hpp"

#include "core/base/try.hpp"
#include "core/model/enums.hpp"
#include "core/model/plan_rules.hpp"

namespace wenlo {

CycleSummary summarize_cycle_at(Cycle cycle, CycleCounts counts, Timestamp now) {
  // Worked out before the cycle is moved into the result, while its end date can still be read.
  std::int64_t left = days_left(cycle.ends_at, now);
  return CycleSummary{std::move(cycle), counts, left};
}

Result<CycleSummary> summarize_cycle(OpsContext& ctx, Cycle cycle) {
  // The counts are read by id first, because the next line gives the cycle away.
  CycleCounts counts = TRY(cycle_summary(ctx.store, cycle.id));
  return summarize_cycle_at(std::move(cycle), counts, ctx.now());
}

Result<std::vector<CycleSummary>> list_cycle_summaries(OpsContext& ctx, std::string_view team_id) {
  auto cycles = TRY(load_cycles(ctx.store, team_id));
  std::vector<CycleSummary> out;
  out.reserve(cycles.size());
  // Reads the counts once per cycle, in the order loaded; one failure ends the whole list with
  // that error.
  for (auto& cycle : cycles) out.push_back(TRY(summarize_cycle(ctx, std::move(cycle))));
  return out;
}

Result<std::optional<CycleSummary>> running_cycle_summary(OpsContext& ctx, std::string_view team_id) {
  auto cycle = TRY(load_active_cycle(ctx.store, team_id, ctx.now()));
  // No running cycle is a successful, empty answer, kept apart from a failed read.
  if (!cycle) return std::optional<CycleSummary>();
  return std::optional<CycleSummary>(TRY(summarize_cycle(ctx, std::move(*cycle))));
}

Result<CycleSummary> create_cycle_with_summary(OpsContext& ctx, const CreateCycleArgs& args) {
  return summarize_cycle(ctx, TRY(create_cycle(ctx.store, args)));
}

Result<CycleCompletion> finish_cycle(OpsContext& ctx, std::string_view cycle_id) {
  std::string actor = TRY(acting_user_id(ctx));
  return complete_cycle(ctx.store, cycle_id, actor);
}

Result<Issue> move_issue_to_cycle(OpsContext& ctx, std::string_view issue_id,
                                  std::optional<std::string_view> cycle_id) {
  std::string actor = TRY(acting_user_id(ctx));
  return set_issue_cycle(ctx.store, issue_id, actor, cycle_id);
}

Result<Issue> issue_from_template(OpsContext& ctx, std::string_view template_id, std::string_view team_id) {
  std::string actor = TRY(acting_user_id(ctx));
  return create_issue_from_template(ctx.store, template_id, team_id, actor);
}

Result<Recurrence> schedule_recurrence(OpsContext& ctx, const CreateRecurrenceArgs& args) {
  Cadence cadence = TRY(parse_cadence(args.cadence));
  // The first run lies one cadence step of the given interval after now, not at once. The cadence
  // must be parsed before this, and a failure in either returns before a recurrence is created.
  Timestamp first_run = TRY(advance_by_cadence(ctx.now(), cadence, args.interval));
  return create_recurrence(ctx.store, args.workspace_id, args.team_id, args.template_id, cadence, args.interval,
                           first_run);
}

}  // namespace wenlo
