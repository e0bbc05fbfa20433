// The tools that tell an assistant where it is and let it move: the
// overview of the workspace read, every workspace on the machine, and the
// session's switch.
#include <algorithm>

#include "core/json/codec.hpp"
#include "core/model/enums.hpp"
#include "core/records/columns.hpp"
#include "core/records/cycles.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/projects.hpp"
#include "core/records/teams.hpp"
#include "core/store/settings.hpp"
#include "core/util/unicode.hpp"
#include "mcp/arguments.hpp"
#include "mcp/lookups.hpp"
#include "mcp/tools.hpp"

namespace wenlo::mcp {

namespace {

// Keeps the order given; the separator goes before each name but the first, so none is left at the
// end.
std::string comma_names(const std::vector<Workspace>& workspaces) {
  std::string out;
  for (const Workspace& w : workspaces) out += (out.empty() ? "" : ", ") + w.name;
  return out;
}

// Returns the whole block with its own blank line in front, so an empty result leaves no gap in
// the overview.
std::string cycle_line(McpSession& session, const Team& team) {
  // Kept without TRY because there are two layers to test: the outer one is empty when the load
  // failed, the inner one when no cycle is running.
  auto cycle = load_active_cycle(session.store, team.id, session.store.now());
  // A failure here leaves the line out; the rest of the overview still helps.
  if (!cycle || !*cycle) return {};
  const Cycle& c = **cycle;
  // A cycle without a name goes by its number: 7 gives "Cycle 7".
  std::string name = c.name ? *c.name : "Cycle " + std::to_string(c.number);
  return "\nCurrent cycle: " + name + " (" + day_month(c.starts_at) + " to " + day_month(c.ends_at) + ")\n";
}

// Tasks are loaded per team, so the workspace's total is a sum over its teams. One failed load
// fails the whole count, which is better than a number that is too low.
Said<std::uint64_t> workspace_task_count(McpSession& session, const std::vector<Team>& teams) {
  std::uint64_t total = 0;
  for (const Team& t : teams) total += TRY(load_team_issues(session.store, t.id)).size();
  return total;
}

}  // namespace

// Describes the workspace and team this session reads. The columns, the projects and the closing
// remark are all counted from the one task list loaded near the top, so the numbers fit together.
ToolAnswer workspace_overview_tool(McpSession& session, const json::Value&) {
  ResolvedWorkspace resolved = TRY(choose_workspace(session));
  Team team = TRY(call_team(session, resolved.chosen));
  auto columns = TRY(load_columns(session.store, team.id));
  auto tasks = TRY(load_team_issues(session.store, team.id));
  std::string out = "Workspace: " + resolved.chosen.name + "\n  " + explain_choice(resolved) + "\n";
  // With a single workspace on the machine there is nothing to switch to, so the two other tools
  // are not mentioned.
  if (!resolved.others.empty())
    out += "  Also on this machine: " + comma_names(resolved.others) +
           ". list_workspaces says what is in each; switch_workspace reads another.\n";
  out += "Team: " + team.name + " (" + to_upper(team.key) + ")\n";
  out += "\nColumns, in order:\n";
  for (const WorkflowState& c : columns) {
    // A column without tasks is printed with 0 all the same: the list also serves to show the
    // board's order and the names move_task accepts.
    auto n = std::ranges::count(tasks, c.id, &Issue::state_id);
    out += "  " + c.name + " \u2014 " + std::to_string(n) + " (" + std::string(json::word_of(c.kind)) + ")\n";
  }
  auto projects = TRY(load_projects(session.store, resolved.chosen.id));
  out += "\nProjects, to file work into:\n";
  for (const Project& p : projects) {
    // Projects are loaded for the workspace but counted in this team's tasks, so a project that
    // only another team works on shows none here.
    auto n = std::ranges::count_if(tasks, [&](const Issue& t) { return t.project_id == p.id; });
    out += "  " + p.name + " \u2014 " + task_count_text(static_cast<std::uint64_t>(n)) + "\n";
  }
  if (projects.empty()) out += "  none yet \u2014 create_project makes one\n";
  out += cycle_line(session, team);
  out += "\n" + task_count_text(tasks.size()) + " open.\n";
  // A task is loose when its project_id is empty. With none the reminder is left out; one reads "1
  // of them is", three read "3 of them are".
  auto loose = std::ranges::count_if(tasks, [](const Issue& t) { return !t.project_id; });
  if (loose > 0)
    out += (loose == 1 ? std::string("1 of them is") : std::to_string(loose) + " of them are") +
           " in no project. Pass `project` to create_task so new work does not join them.\n";
  return out;
}

// Starts from the same resolution as the overview, then describes the chosen workspace and the
// others alike, each with its size and id.
ToolAnswer list_workspaces_tool(McpSession& session, const json::Value&) {
  ResolvedWorkspace resolved = TRY(choose_workspace(session));
  // The others do not include the chosen workspace, so it is added to complete the list.
  std::vector<Workspace> all = resolved.others;
  all.push_back(resolved.chosen);
  // Adding the chosen one put it last; sorting moves it to its place by name. The id settles equal
  // names, so the order does not change from call to call.
  std::ranges::sort(all, [](const Workspace& a, const Workspace& b) {
    return std::tie(a.name, a.id) < std::tie(b.name, b.id);
  });
  std::string out = std::to_string(all.size()) + " workspaces on this machine:\n";
  for (const Workspace& w : all) {
    auto teams = TRY(load_teams(session.store, w.id));
    // No teams is worded as not yet synced, not as zero tasks; a workspace that has teams but no
    // tasks gets its count.
    std::string size = teams.empty() ? std::string("nothing on this machine yet \u2014 it has not synced down")
                                     : task_count_text(TRY(workspace_task_count(session, teams)));
    // Holds two tags at most, which is why front and back are enough to print it. A third tag
    // would need a real join below.
    std::vector<std::string> tags;
    if (resolved.app_workspace && resolved.app_workspace->id == w.id) tags.push_back("open in the app");
    if (w.id == resolved.chosen.id) tags.push_back("this session is reading it");
    out += "\n" + w.name + "\n  " + size;
    if (!tags.empty()) out += " \u2014 " + tags.front() + (tags.size() > 1 ? ", " + tags.back() : "");
    // Tells apart two workspaces that share a name.
    out += "\n  id " + w.id + "\n";
  }
  out += "\nReading " + resolved.chosen.name + ". " + explain_choice(resolved) + "\n";
  return out;
}

namespace {

// The session's own choice has to be cleared before choose_workspace is asked, or the old choice
// would still decide. The reason it gives back separates really following the app from falling
// back to the first by name.
ToolAnswer follow_app_again(McpSession& session) {
  set_session_choice(session, std::nullopt);
  ResolvedWorkspace resolved = TRY(choose_workspace(session));
  if (resolved.reason == ChoiceReason::FollowsApp)
    return "Following the app again: reading " + resolved.chosen.name + ", which is what Wenlo has open.";
  return "Following the app again, but it has not said which workspace it has open, so reading " +
         resolved.chosen.name + " \u2014 the first by name.";
}

// Three cases: the app's workspace is unknown, the same as the one switched to, or another. The
// second needs its own words, because session and app agree now but may part later.
std::string app_note(const ResolvedWorkspace& resolved, const Workspace& found) {
  if (!resolved.app_workspace) return "The Wenlo app is unaffected.";
  if (resolved.app_workspace->id == found.id)
    return "That is also what the app has open, but this session now stays on it even if the app switches.";
  return "The Wenlo app is unaffected and still has " + resolved.app_workspace->name + " open.";
}

}  // namespace

// `follow_app` is tested first, so a `workspace` sent along with it is ignored.
ToolAnswer switch_workspace_tool(McpSession& session, const json::Value& arguments) {
  if (flag_argument(arguments, "follow_app")) return follow_app_again(session);
  std::string text = TRY(required_text(arguments, "workspace", "Which workspace? list_workspaces names them."));
  auto all = TRY(load_workspaces(session.store));
  Workspace found = TRY(find_workspace(all, text));
  auto teams = TRY(load_teams(session.store, found.id));
  // Tested before the choice is set, so a refused switch leaves the session reading what it read
  // before.
  if (teams.empty())
    return refuse(found.name +
                  " has nothing on this machine yet \u2014 no teams, so no board to read. Open it in Wenlo once so it "
                  "syncs down, then switch.");
  set_session_choice(session, found.id);
  // Resolved once more under the new choice, to learn for app_note what the app has open.
  ResolvedWorkspace resolved = TRY(choose_workspace(session));
  return "Now reading " + found.name + " for the rest of this session. " + app_note(resolved, found) +
         " switch_workspace with follow_app: true goes back to following the app.";
}

}  // namespace wenlo::mcp
