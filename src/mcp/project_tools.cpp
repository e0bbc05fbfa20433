// The tools about projects and goals: listing them with their progress, one
// project's whole context, and starting and linking them.
#include <algorithm>

#include "core/json/codec.hpp"
#include "core/model/enums.hpp"
#include "core/readme/readme_excerpt.hpp"
#include "core/records/columns.hpp"
#include "core/records/goals.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/projects.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"
#include "mcp/arguments.hpp"
#include "mcp/lookups.hpp"
#include "mcp/tools.hpp"

namespace wenlo::mcp {

namespace {

constexpr std::string_view kWhichProject = "Which project?";

std::vector<std::string> names_of(const std::vector<Project>& projects) {
  std::vector<std::string> out;
  for (const Project& p : projects) out.push_back(p.name);
  return out;
}

// A project without tasks gets words of its own, since counting would give "0 of 0 done". With
// done 3 and total 8 the answer is "3 of 8 done".
std::string progress_text(const TaskCounts& counts) {
  if (counts.total == 0) return "nothing in it yet";
  return std::to_string(counts.done) + " of " + std::to_string(counts.total) + " done";
}

// Progress is read from the store once per project. The first read that fails ends the whole
// section with that failure, so the caller gets either a complete list or none.
Said<std::string> projects_section(McpSession& session, const std::vector<Project>& projects) {
  if (projects.empty()) return std::string("No projects yet.\n");
  std::string out = "Projects:\n";
  for (const Project& p : projects) {
    TaskCounts counts = TRY(project_progress(session.store, p.id));
    out += "  " + p.name + " \u2014 " + progress_text(counts) + " (" + std::string(json::word_of(p.status)) + ")\n";
  }
  return out;
}

// Without goals the result is an empty string, heading included, so list_projects_tool can append
// it unconditionally. The leading line feed sets the block apart from the projects above it.
Said<std::string> goals_section(McpSession& session, const std::vector<Initiative>& goals) {
  if (goals.empty()) return std::string();
  std::string out = "\nGoals:\n";
  for (const Initiative& g : goals) {
    auto linked = TRY(load_initiative_projects(session.store, g.id));
    out += "  " + g.name + " \u2014 " + (linked.empty() ? std::string("no projects linked yet") : join_names(names_of(linked))) + "\n";
  }
  return out;
}

// Open is defined by exclusion: a column of any kind other than these two counts, including a kind
// added to StateKind later.
bool is_open_column(const WorkflowState& c) { return c.kind != StateKind::Completed && c.kind != StateKind::Canceled; }

// The columns come from the team of the call and the tasks from the project, and a task is listed
// under the column whose id it carries. Headings follow the order load_columns gives, and tasks
// keep their load order under each.
Said<std::string> open_work_section(McpSession& session, const CallContext& context, const Project& project) {
  auto columns = TRY(load_columns(session.store, context.team.id));
  auto tasks = TRY(load_project_issues(session.store, project.id));
  std::string out = "\n## Open work\n";
  bool listed = false;
  for (const WorkflowState& column : columns) {
    if (!is_open_column(column)) continue;
    std::string lines;
    // Archived tasks keep their state_id, so they have to be left out here by their own mark. The
    // lines are gathered apart from the output because the heading is written only once a task is
    // known to stand under it.
    for (const Issue& t : tasks)
      if (t.state_id == column.id && !t.archived_at) lines += "  " + task_reference(context.team, t) + " " + t.title + "\n";
    if (lines.empty()) continue;
    out += "\n" + column.name + "\n" + lines;
    listed = true;
  }
  // Reached both when the team has no open column and when its open columns hold none of the
  // project's tasks.
  if (!listed) out += "\nNothing open.\n";
  return out;
}

}  // namespace

ToolAnswer list_projects_tool(McpSession& session, const json::Value&) {
  CallContext context = TRY(call_context(session));
  auto projects = TRY(load_projects(session.store, context.workspace.id));
  auto goals = TRY(load_initiatives(session.store, context.workspace.id));
  std::string out = TRY(projects_section(session, projects));
  out += TRY(goals_section(session, goals));
  return out;
}

ToolAnswer project_context_tool(McpSession& session, const json::Value& arguments) {
  auto text = raw_text_argument(arguments, "project");
  if (!text) return refuse(std::string(kWhichProject));
  // The project is looked up before the workspace and team are settled, so when both would fail
  // the assistant hears about the project. The team is still needed further down, for the columns
  // and the task references.
  Project project = TRY(lookup_project(session, *text));
  CallContext context = TRY(call_context(session));
  std::string out = "# " + project.name + "\nStanding: " + std::string(json::word_of(project.status)) + "\n";
  std::string_view description = trim_white_space(project.description);
  // The test is on the trimmed text, so a description of nothing but white space gets no heading
  // either.
  if (!description.empty()) out += "\n## What this project is\n\n" + std::string(description) + "\n";
  // Two answers are layered here: TRY passes a store failure on, and the optional left over tells
  // whether the project has a folder. Having none is an ordinary state, explained in the text, and
  // does not fail the tool.
  auto folder = TRY(load_project_folder(session.store, project.id));
  if (!folder) {
    out += "\n## Folder\n\nNot pointed at one. Its readme and its commits cannot be read until it is.\n";
  } else {
    out += "\n## Folder\n\n" + *folder + "\n";
    // A link in a cloned repository must not hand any readable file to the assistant.
    FolderReadme readme = read_folder_readme(*folder, {.follow_links = false, .first_readable = true});
    // When no readme was found this part is left out without a word, and the open work still
    // follows.
    if (readme.name) out += "\n## " + *readme.name + "\n\n" + std::string(trim_white_space(readme.text)) + "\n";
  }
  out += TRY(open_work_section(session, context, project));
  return out;
}

ToolAnswer create_project_tool(McpSession& session, const json::Value& arguments) {
  std::string name = TRY(required_text(arguments, "name", "What should the project be called?"));
  CallContext context = TRY(call_context(session));
  // Success is the bad case here: a project was found, so the name is taken. A failed lookup leads
  // on to the create, and its sentence is dropped.
  if (lookup_project(session, name)) return refuse("There is already a project called " + name + ".");
  Project created = TRY(create_project(session.store, NewProject{.workspace_id = context.workspace.id, .name = name}));
  return "Started " + created.name + ".";
}

ToolAnswer create_goal_tool(McpSession& session, const json::Value& arguments) {
  std::string name = TRY(required_text(arguments, "name", "What should the goal be called?"));
  CallContext context = TRY(call_context(session));
  Initiative goal = TRY(create_initiative(session.store, context.workspace.id, name));
  return "Started the goal " + goal.name + ". Link projects to it with add_to_goal.";
}

ToolAnswer add_to_goal_tool(McpSession& session, const json::Value& arguments) {
  std::string goal_text = TRY(required_text(arguments, "goal", "Which goal?"));
  std::string project_text = TRY(required_text(arguments, "project", kWhichProject));
  CallContext context = TRY(call_context(session));
  // Both sides of each comparison below are lowered, so case plays no part in finding the goal.
  std::string query = to_lower(goal_text);
  auto goals = TRY(load_initiatives(session.store, context.workspace.id));
  auto goal = std::ranges::find_if(goals, [&](const Initiative& g) { return to_lower(g.name) == query; });
  // A part of a name counts only after no whole name matched. With goals "Ship beta" and "Ship",
  // the text "ship" picks "Ship" although "Ship beta" comes first, and "bet" picks "Ship beta". If
  // several names contain the text, the first in load order is taken.
  if (goal == goals.end())
    goal = std::ranges::find_if(goals, [&](const Initiative& g) { return to_lower(g.name).find(query) != std::string::npos; });
  if (goal == goals.end()) {
    std::vector<std::string> names;
    for (const Initiative& g : goals) names.push_back(g.name);
    return refuse("There is no goal called " + goal_text + ". There is " + join_names(names) + ".");
  }
  Project project = TRY(lookup_project(session, project_text));
  auto linked = TRY(load_initiative_projects(session.store, goal->id));
  // Asking twice is answered as a success, not a refusal, and nothing is written. The check also
  // keeps the same id from being added to the list a second time.
  if (std::ranges::find(linked, project.id, &Project::id) != linked.end())
    return project.name + " is already under " + goal->name + ".";
  // Every link the goal has, archived projects' included, stays.
  auto ids = TRY(load_initiative_project_ids(session.store, goal->id));
  // The store is handed the goal's full list of ids, not just the addition, so the new id goes on
  // the end of those already there: a, b becomes a, b, c.
  ids.push_back(project.id);
  TRY(set_initiative_projects(session.store, goal->id, ids));
  return project.name + " now counts towards " + goal->name + ".";
}

}  // namespace wenlo::mcp
