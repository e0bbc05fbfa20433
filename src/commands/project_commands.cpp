// Projects and milestones: listing them with their counts, changing them,
// and putting tasks into them.
#include <optional>
#include <string>

#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/ops_job.hpp"
#include "core/model/enums.hpp"
#include "core/records/milestones.hpp"
#include "core/records/projects.hpp"
#include "ops/optional_text.hpp"
#include "ops/project_ops.hpp"

namespace wenlo::commands {

namespace {

// Noon UTC of a year-month-day date: the day stays the same in every zone
// the front-end shows it in.
std::optional<Timestamp> noon_of_date(std::string_view text) {
  // Checking the length first keeps text[4], text[7] and the digit reads below inside the view.
  // "2024-3-05" has nine characters and stops here.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  // Builds a number digit by digit, so "2024" goes 2, 20, 202, 2024. A sign, space or letter gives
  // nullopt, and with at most four digits asked for the value cannot overflow.
  auto digits = [&](std::size_t from, std::size_t count) -> std::optional<unsigned> {
    unsigned value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
  };
  auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
  // The order matters: || stops at the first true test, so the optionals are read only when set
  // and days_in_month gets only months 1 to 12. 2023-02-29 fails because 29 > 28, while 2024-02-29
  // passes.
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month))
    return std::nullopt;
  return Timestamp::from_civil(*year, *month, *day, 12 * 3600, 0);
}

// A milestone's target: a year-month-day date, or an RFC 3339 instant.
std::optional<Timestamp> read_target_date(Args& args) {
  // A call without a target date returns nullopt and rejects nothing, so a milestone may be
  // created undated.
  auto text = args.optional<std::string>("targetDate");
  if (!text) return std::nullopt;
  // The plain date goes first; whatever it refuses falls through to the instant parser. So
  // "2024-02-30" is refused twice, and the message carries the parser's error.
  if (auto date = noon_of_date(*text)) return date;
  auto instant = parse_timestamp(*text);
  // A bad text and an absent one both return nullopt; the rejection left in `args` is all that
  // tells them apart.
  if (!instant) args.reject("targetDate", "not a date (year-month-day) or an RFC 3339 time: " + instant.error());
  return instant ? std::optional<Timestamp>(*instant) : std::nullopt;
}

Plan list_projects(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  // [=] copies the id into the job, which runs after this function has returned and its locals are
  // gone. The other handlers here rely on the same copying.
  return ops_job([=](OpsContext& ctx) { return list_project_rollups(ctx, workspace_id); });
}

Plan archived_projects(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  return ops_job([=](OpsContext& ctx) { return list_archived_project_rollups(ctx, workspace_id); });
}

Plan create_project(Args& args) {
  auto workspace_id = args.required<std::string>("workspaceId");
  auto name = args.required<std::string>("name");
  return ops_job([=](OpsContext& ctx) { return create_project_with_rollup(ctx, workspace_id, name); });
}

Plan rename_project(Args& args) {
  auto id = args.required<std::string>("id");
  auto name = args.required<std::string>("name");
  return ops_job([=](OpsContext& ctx) { return rename_project_with_rollup(ctx, id, name); });
}

Plan set_project_status(Args& args) {
  auto id = args.required<std::string>("id");
  // The status is decoded here, so the job holds a ProjectStatus and never sees the text that was
  // sent.
  auto status = args.required<ProjectStatus>("status");
  return ops_job([=](OpsContext& ctx) { return set_project_status_with_rollup(ctx, id, status); });
}

Plan archive_project(Args& args) {
  auto id = args.required<std::string>("id");
  // The flag is passed on as given, so one command serves both true and false.
  auto archived = args.required<bool>("archived");
  return ops_job([=](OpsContext& ctx) { return archive_project_with_rollup(ctx, id, archived); });
}

Plan delete_project(Args& args) {
  auto id = args.required<std::string>("id");
  // The two arguments select the overload that takes a store and an id, not this handler of the
  // same name. The context's clock goes unused.
  return ops_job([=](OpsContext& ctx) { return delete_project(ctx.store, id); });
}

Plan set_issue_project(Args& args) {
  auto issue_id = args.required<std::string>("issueId");
  auto project_id = args.optional<std::string>("projectId");
  // The job keeps its own copy of the optional id and view_of is called inside the job, so the
  // view refers to text that lives as long as the job. An absent projectId is not refused here.
  return ops_job([=](OpsContext& ctx) { return move_issue_to_project(ctx, issue_id, view_of(project_id)); });
}

Plan list_milestones(Args& args) {
  auto project_id = args.required<std::string>("projectId");
  return ops_job([=](OpsContext& ctx) { return list_milestone_rollups(ctx, project_id); });
}

Plan create_milestone(Args& args) {
  auto project_id = args.required<std::string>("projectId");
  auto name = args.required<std::string>("name");
  // Read while `args` is at hand, so that a bad date is rejected with the arguments and not from
  // inside the job.
  auto target_date = read_target_date(args);
  return ops_job([=](OpsContext& ctx) { return create_milestone_with_rollup(ctx, project_id, name, target_date); });
}

Plan delete_milestone(Args& args) {
  auto id = args.required<std::string>("id");
  return ops_job([=](OpsContext& ctx) { return delete_milestone(ctx.store, id); });
}

Plan set_issue_milestone(Args& args) {
  auto issue_id = args.required<std::string>("issueId");
  auto milestone_id = args.optional<std::string>("milestoneId");
  // As with the project, the view is taken from the job's own copy, and a call without milestoneId
  // still reaches the operation.
  return ops_job([=](OpsContext& ctx) { return move_issue_to_milestone(ctx, issue_id, view_of(milestone_id)); });
}

constexpr Command kProjectCommands[] = {
    {"list_projects", CommandKind::Async, list_projects},
    {"archived_projects", CommandKind::Async, archived_projects},
    {"create_project", CommandKind::Async, create_project},
    {"rename_project", CommandKind::Async, rename_project},
    {"set_project_status", CommandKind::Async, set_project_status},
    {"archive_project", CommandKind::Async, archive_project},
    {"delete_project", CommandKind::Async, delete_project},
    {"set_issue_project", CommandKind::Async, set_issue_project},
    {"list_milestones", CommandKind::Async, list_milestones},
    {"create_milestone", CommandKind::Async, create_milestone},
    {"delete_milestone", CommandKind::Async, delete_milestone},
    {"set_issue_milestone", CommandKind::Async, set_issue_milestone},
};

}  // namespace

// The table has static storage, so the span, and the pointers a CommandRegistry keeps to its
// entries, stay valid while the program runs.
std::span<const Command> project_commands() { return kProjectCommands; }

}  // namespace wenlo::commands
