// The tools about single tasks: reading, listing, filing, commenting,
// moving, placing in a project and naming a branch.
#include <algorithm>

#include "core/git/branch_name.hpp"
#include "core/json/codec.hpp"
#include "core/model/enums.hpp"
#include "core/records/columns.hpp"
#include "core/records/comments.hpp"
#include "core/records/cycles.hpp"
#include "core/model/issue_changes.hpp"
#include "core/records/issue_create.hpp"
#include "core/records/issue_edit.hpp"
#include "core/records/issue_reads.hpp"
#include "core/records/projects.hpp"
#include "core/util/unicode.hpp"
#include "mcp/arguments.hpp"
#include "mcp/lookups.hpp"
#include "mcp/tools.hpp"
#include "ops/workspace_choice.hpp"

namespace wenlo::mcp {

namespace {

// Shared by the tools that take `reference`, so a missing one is asked for in the same words.
constexpr std::string_view kWhichTask = "Which task?";

// Open is defined by exclusion: a kind added to StateKind later counts as open until it is named
// here.
bool is_open_kind(StateKind kind) { return kind != StateKind::Completed && kind != StateKind::Canceled; }

// Brings its own leading space and brackets, so a caller can append it to a title unconditionally;
// None gives an empty string and leaves no gap.
std::string priority_mark(Priority p) {
  return p == Priority::None ? std::string() : " [" + std::string(json::word_of(p)) + "]";
}

}  // namespace

// Builds one text from several reads and writes nothing. Reference, title, column and priority are
// given for each task; the due date, description and comments only when present. A failed lookup
// or load gives up the whole answer, so a partial text is not mistaken for the full task.
ToolAnswer get_task_tool(McpSession& session, const json::Value& arguments) {
  std::string reference = TRY(required_text(arguments, "reference", kWhichTask));
  FoundTask found = TRY(lookup_task(session, reference));
  const Issue& task = found.task;
  // The column is looked up on the task's own board.
  auto columns = TRY(load_columns(session.store, found.team.id));
  // A state id that matches none of the loaded columns is no error: the text says "somewhere" and
  // the rest is still answered.
  auto column = std::ranges::find(columns, task.state_id, &WorkflowState::id);
  std::string out = task_reference(found.team, task) + " " + task.title + "\nColumn: " +
                    (column == columns.end() ? std::string("somewhere") : column->name) +
                    "\nPriority: " + std::string(json::word_of(task.priority)) + "\n";
  if (task.due_date) out += "Due: " + day_month_year(*task.due_date) + "\n";
  // Trimming serves the test alone: a description of blanks is left out, any other is printed
  // exactly as stored.
  if (!trim_white_space(task.description).empty()) out += "\n" + task.description + "\n";
  auto comments = TRY(load_issue_comments(session.store, task.id));
  if (!comments.empty()) out += "\nComments:\n";
  // The loaded list can hold deleted comments, told apart by deleted_at; their text must stay out
  // of the answer.
  for (const Comment& c : comments)
    if (!c.deleted_at) out += "  " + c.body + "\n";
  return out;
}

// Lists the tasks of the session's team, column by column, narrowed to one project when `project`
// is given. The narrowing works on the list already loaded for that team, so naming a project does
// not bring in tasks of other teams.
ToolAnswer list_work_tool(McpSession& session, const json::Value& arguments) {
  bool include_done = flag_argument(arguments, "include_done");
  auto project_text = raw_text_argument(arguments, "project");
  CallContext context = TRY(call_context(session));
  auto columns = TRY(load_columns(session.store, context.team.id));
  auto tasks = TRY(load_team_issues(session.store, context.team.id));
  std::string out;
  if (project_text) {
    Project project = TRY(lookup_project(session, *project_text));
    // A task in no project has an empty project_id, which compares unequal to any id, so it is
    // dropped along with the tasks of other projects.
    std::erase_if(tasks, [&](const Issue& t) { return t.project_id != project.id; });
    out = "In " + project.name + ":\n";
  } else {
    auto projects = TRY(load_projects(session.store, context.workspace.id));
    // With one project or none there is nothing to tell apart, so the hint about `project` is left
    // out.
    if (projects.size() >= 2)
      out = "Every task in " + context.team.name + ", across all " + std::to_string(projects.size()) +
            " projects. Pass `project` to see one project's work on its own.\n";
  }
  for (const WorkflowState& column : columns) {
    // Whole columns are skipped, not single tasks: a task counts as done through the kind of the
    // column it stands in.
    if (!include_done && !is_open_kind(column.kind)) continue;
    auto in_column = [&](const Issue& t) { return t.state_id == column.id; };
    // Counted after the project filter, so the number agrees with the lines printed below it. A
    // shown column without tasks keeps its heading, with (0).
    out += "\n" + column.name + " (" + std::to_string(std::ranges::count_if(tasks, in_column)) + ")\n";
    for (const Issue& t : tasks)
      if (in_column(t)) out += "  " + task_reference(context.team, t) + " " + t.title + priority_mark(t.priority) + "\n";
  }
  return out;
}

// Serves both directions: with `project` the task is filed there, without it the task is taken out
// of its project. A missing `project` is therefore an instruction, and no question is asked about
// it.
ToolAnswer file_task_in_project_tool(McpSession& session, const json::Value& arguments) {
  std::string reference = TRY(required_text(arguments, "reference", kWhichTask));
  auto project_text = text_argument(arguments, "project");
  FoundTask found = TRY(lookup_task(session, reference));
  std::string user = TRY(session_user(session));
  std::string ref = task_reference(found.team, found.task);
  if (!project_text) {
    TRY(set_issue_project(session.store, found.task.id, user, std::nullopt));
    return ref + " is no longer in a project.";
  }
  // Looked up before the write, so a project that is not found leaves the task where it was.
  Project project = TRY(lookup_project(session, *project_text));
  TRY(set_issue_project(session.store, found.task.id, user, project.id));
  return ref + " is now in " + project.name + ".";
}

// Both texts are required before the task is looked up, so a call lacking either gets its question
// and stores nothing. The reply gives the title, which shows the reader which task the reference
// led to.
ToolAnswer comment_on_task_tool(McpSession& session, const json::Value& arguments) {
  std::string reference = TRY(required_text(arguments, "reference", kWhichTask));
  std::string body = TRY(required_text(arguments, "body", "What should the comment say?"));
  FoundTask found = TRY(lookup_task(session, reference));
  std::string user = TRY(session_user(session));
  TRY(add_comment(session.store, found.task.id, user, body, std::nullopt));
  return "Added a comment to " + found.task.title + ".";
}

// Turns the column's name into an id on the board of the task's own team, then makes a single
// write. The checks all come before that write, so a refusal leaves the task in its column.
ToolAnswer move_task_tool(McpSession& session, const json::Value& arguments) {
  std::string reference = TRY(required_text(arguments, "reference", kWhichTask));
  std::string column_text = TRY(required_text(arguments, "column", "Which column?"));
  FoundTask found = TRY(lookup_task(session, reference));
  // A task of another team can only go to a column of its own board.
  auto columns = TRY(load_columns(session.store, found.team.id));
  // Case is ignored for ASCII letters alone: "in review" finds "In Review", but an accented letter
  // must be typed as it is stored. Of two columns with the same name, the first loaded is taken.
  auto column = std::ranges::find_if(
      columns, [&](const WorkflowState& c) { return equals_ascii_ignore_case(c.name, column_text); });
  if (column == columns.end()) {
    std::string names;
    // Joins the names as "A, B, C", so the caller can correct the column without asking for the
    // board first.
    for (const WorkflowState& c : columns) names += (names.empty() ? "" : ", ") + c.name;
    return refuse("There is no column called " + column_text + ". The columns are: " + names + ".");
  }
  std::string user = TRY(session_user(session));
  TRY(move_issue(session.store, found.task.id, user, column->id, std::nullopt, std::nullopt));
  return "Moved " + found.task.title + " to " + column->name + ".";
}

// ---- create_task ----

namespace {

// The arguments of create_task once checked. The project is held as the record found, not as the
// text typed, so an unknown name is caught before a task is filed.
struct TaskRequest {
  std::string title;
  Priority priority = Priority::None;
  std::optional<Project> project;
  std::string description;
  bool current_cycle = false;
};

// Gathers the refusals a bad argument can cause into one step that runs ahead of create_issue, so
// such a call leaves no half-made task behind.
Said<TaskRequest> read_task_request(McpSession& session, const json::Value& arguments) {
  TaskRequest out;
  auto title = text_argument(arguments, "title");
  if (!title) return refuse("A task needs a title.");
  out.title = std::move(*title);
  if (auto priority = raw_text_argument(arguments, "priority")) {
    auto parsed = parse_priority(*priority);
    if (!parsed) return refuse(*priority + " is not a priority. Use none, low, medium, high or urgent.");
    out.priority = *parsed;
  }
  // Called for its failure alone, its value is dropped: a session that cannot name its user stops
  // here, before the project is looked up. create_task_tool asks again for the value itself.
  TRY(session_user(session));
  if (auto project = raw_text_argument(arguments, "project")) out.project = TRY(lookup_project(session, *project));
  out.description = raw_text_argument(arguments, "description").value_or("");
  auto cycle = raw_text_argument(arguments, "cycle");
  // Other words are passed over without a refusal: "next" leaves this false, and the task is filed
  // without a cycle.
  out.current_cycle = cycle && equals_ascii_ignore_case(*cycle, "current");
  return out;
}

// After filing: the project and the running cycle, each its own change.
// Answers the words to add, or why it stopped.
Said<std::string> place_new_task(McpSession& session, const CallContext& context, const Issue& task,
                                 const TaskRequest& request) {
  // Grows after each write has succeeded, so it tells what was stored. A project named Website and
  // a running cycle give " in Website, in the current cycle".
  std::string suffix;
  if (request.project) {
    std::string user = TRY(session_user(session));
    TRY(set_issue_project(session.store, task.id, user, request.project->id));
    suffix += " in " + request.project->name;
  }
  if (request.current_cycle) {
    auto cycle = TRY(load_active_cycle(session.store, context.team.id, session.store.now()));
    // Having no running cycle is not a failure: the task stays as filed, and the missing words
    // show that no cycle was set.
    if (cycle) {
      std::string user = TRY(session_user(session));
      TRY(set_issue_cycle(session.store, task.id, user, cycle->id));
      suffix += ", in the current cycle";
    }
  }
  return suffix;
}

}  // namespace

// Works in three steps: read_task_request checks, create_issue writes the task, place_new_task
// then sets project and cycle as separate changes. A failure before create_issue returns the plain
// error; after it, the answer has to mention the task.
ToolAnswer create_task_tool(McpSession& session, const json::Value& arguments) {
  CallContext context = TRY(call_context(session));
  TaskRequest request = TRY(read_task_request(session, arguments));
  std::string user = TRY(session_user(session));
  NewIssue draft = new_issue_draft(context.workspace.id, context.team.id, user, request.title);
  draft.description = request.description;
  draft.priority = request.priority;
  Issue task = TRY(create_issue(session.store, draft));
  // Put together before the placing, because the success and the refusal both begin with it.
  std::string filed = "Filed " + task_reference(context.team, task) + ": " + task.title;
  // Kept without TRY on purpose: an early return would hand on the bare error and lose the fact
  // that the task was filed.
  auto placed = place_new_task(session, context, task, request);
  // The task exists now: say so, or a retry files it twice.
  if (!placed)
    return refuse(filed + " \u2014 but it could not be placed (" + placed.error() +
                  "). The task is filed; do not file it again.");
  return filed + *placed;
}

}  // namespace wenlo::mcp

namespace wenlo::mcp {

// Answers the name as text; the task is looked up, not changed.
ToolAnswer branch_for_task_tool(McpSession& session, const json::Value& arguments) {
  std::string reference = TRY(required_text(arguments, "reference", kWhichTask));
  FoundTask found = TRY(lookup_task(session, reference));
  // The task's own team names the branch, so commits mentioning it link up.
  return issue_branch_name(found.task, found.team.key, std::nullopt);
}

}  // namespace wenlo::mcp
