/*
 * Builds the JSON array from which an MCP client learns what it may call. The wording and shape of
 * each tool sit in one constant table, kTools, and the functions after it only translate:
 * tool_catalogue walks the rows, tool_object turns a row into a name, a description and an input
 * schema, and argument_schema makes one property of that schema. No tool is run and no call is
 * checked here, so editing a row changes what assistants are told, not how a tool reads its
 * arguments. Nothing is kept between calls.
 */
#include "mcp/catalogue.hpp"

#include <array>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

namespace wenlo::mcp {

namespace {

// One argument of a tool. The views do not own their text, so they need string literals or other
// storage that lasts as long as the table. Whether the argument must be given is recorded in
// ToolSpec::required, by name, and not here.
struct ArgumentSpec {
  std::string_view name;
  // A JSON Schema type name, copied into the schema unchecked; the table uses string, integer and
  // boolean.
  std::string_view type;
  std::string_view description;  // empty: the schema carries none
  // Limits the value to kPriorityWords through the schema's enum. It stands last and has a
  // default, so rows for ordinary arguments can leave it off.
  bool priority_words = false;
};

// An initializer_list refers to its elements without owning them. The rows of kTools are braced in
// place, so the arrays behind them last as long as the table; a ToolSpec built from braces inside
// a function and returned by value would refer to elements already gone.
struct ToolSpec {
  // The client sends this name back to call the tool, so it has to be unique in the table.
  std::string_view name;
  std::string_view description;
  // Empty for a tool that takes nothing, such as list_projects; its schema still gets a properties
  // object, with no members.
  std::initializer_list<ArgumentSpec> arguments;
  // Names out of `arguments` that a call must carry. Nothing checks that the two lists agree, so
  // renaming an argument means changing it in both.
  std::initializer_list<std::string_view> required;
};

// Written into the enum in this order. The size is spelt out, so a sixth word does not compile
// until the 5 is raised, whereas dropping a word without lowering it would leave an empty string
// among the choices.
constexpr std::array<std::string_view, 5> kPriorityWords = {"none", "low", "medium", "high", "urgent"};

// Shared by get_task, file_task_in_project and branch_for_task, so that they explain `reference`
// in the same words. The two forms it names are the two that lookup_task tries.
constexpr std::string_view kReferenceText = "Either the reference people use, like PRD-14, or the task's id.";

// Assistants read these words before they act; they steer towards searching
// first, naming the project and leaving pictures out when only words matter.
const ToolSpec kTools[] = {
    {"search_work",
     "Search tasks, projects, comments and notes by text. Use this before filing anything, to check whether it "
     "already exists. Pass `project` when you know which one you are working in \u2014 a workspace can hold "
     "hundreds of tasks and most of them are somebody else's problem.",
     {{"query", "string", "Words to look for. The last word matches as a prefix."},
      {"project", "string",
       "Narrow to one project, by name. Filters tasks; comments and notes are not filtered, because a match inside "
       "one is worth seeing either way."},
      {"limit", "integer", "How many results. Default 20."}},
     {"query"}},
    {"list_work",
     "The current tasks, grouped by column. Pass `project` whenever you are working in one: without it this returns "
     "every task in the team, which in a real workspace is hundreds of them across projects that have nothing to do "
     "with what you were asked. If you do not know which project, call workspace_overview first \u2014 it lists "
     "them.",
     {{"project", "string",
       "The project's name, as workspace_overview and list_projects show it. Strongly preferred: narrowing here is "
       "much cheaper than reading past everything else."},
      {"include_done", "boolean", "Include finished work. Default false."}},
     {}},
    {"get_task",
     "Everything about one task: its description, comments, history and links.",
     {{"reference", "string", kReferenceText}},
     {"reference"}},
    {"list_notes",
     "The notes in this workspace, newest first. A note is where something goes before it is a task \u2014 often "
     "with a screenshot on it, which `read_note` will hand you.",
     {{"limit", "integer", "How many. Default 20."}},
     {}},
    {"read_note",
     "One note in full, including any pictures on it. Use this rather than search when a note turned up and the "
     "thing you need is what it shows \u2014 a screenshot of the bug, a photo of a whiteboard \u2014 because "
     "search can only give you its words.",
     {{"note", "string",
       "The note's title, or its id. A title is matched case-insensitively and has to pick out one note."},
      {"images", "boolean",
       "Whether to include the pictures themselves. Default true. Set false when you only want the words \u2014 "
       "the pictures are large."}},
     {"note"}},
    {"list_projects",
     "The projects and goals in this workspace, with how much of each is done. Look here before filing into one "
     "\u2014 a task can only go in a project that exists.",
     {},
     {}},
    {"create_project",
     "Start a new project. Check list_projects first; two projects with the same name is a mess somebody has to "
     "untangle by hand.",
     {{"name", "string", "What it is called."}},
     {"name"}},
    {"create_goal",
     "Start a goal \u2014 something several projects add up to. Link projects to it with add_to_goal.",
     {{"name", "string", "What you are aiming at."}},
     {"name"}},
    {"add_to_goal",
     "Put a project under a goal, so the goal rolls up its work. Adds to what is already there rather than "
     "replacing it.",
     {{"goal", "string", "The goal's name."}, {"project", "string", "The project's name."}},
     {"goal", "project"}},
    {"file_task_in_project",
     "Move a task into a project, or out of one. Use this when a task was filed in the wrong place, or filed before "
     "anybody said where it belonged.",
     {{"reference", "string", kReferenceText},
      {"project", "string",
       "The project's name. Leave it out to take the task out of whatever project it is in."}},
     {"reference"}},
    {"branch_for_task",
     "The branch name to use for a task. Use this before starting work on one, so the branch can be traced back to "
     "the task and so commits mentioning the reference link up.",
     {{"reference", "string", kReferenceText}},
     {"reference"}},
    {"create_task",
     "File a new task. Search first \u2014 filing a duplicate is the most common mistake here. Set `project` "
     "whenever you know which one the work belongs to: a task filed without one lands loose in the team, where it "
     "has to be hunted down and filed by hand later. workspace_overview lists the projects.",
     {{"title", "string", ""},
      {"description", "string", ""},
      {"project", "string",
       "The project's name, as workspace_overview and list_projects show it. Set this whenever the work plainly "
       "belongs to one \u2014 including the project you are already working in. Only leave it out when you "
       "genuinely do not know where the task goes."},
      {"priority", "string",
       "Leave unset unless the person said how urgent it is. Guessing is worse than not saying.", true},
      {"cycle", "string", "Pass \"current\" to put the task in the cycle running now. Leave it out otherwise."}},
     {"title"}},
    {"comment_on_task",
     "Add a comment to a task. Use this to record findings rather than editing the description, which is the "
     "task's own statement of what it is.",
     {{"reference", "string", ""}, {"body", "string", ""}},
     {"reference", "body"}},
    {"move_task",
     "Move a task to a different column, by column name.",
     {{"reference", "string", ""},
      {"column", "string", "The column's name, as shown on the board. list_work shows them."}},
     {"reference", "column"}},
    {"project_context",
     "Start here when you know which project you are working in. Everything about it in one call: what it is for, "
     "what its readme says, and what is open \u2014 scoped to that project, so you are not reading past every "
     "other project's work. Cheaper and more useful than list_work followed by three follow-up questions.",
     {{"project", "string", "The project's name, as workspace_overview and list_projects show it."}},
     {"project"}},
    {"workspace_overview",
     "The shape of the workspace: teams, columns, people and cycles. Read this first if you do not know what the "
     "columns are called. It names the workspace it is reading and why \u2014 normally the one open in the Wenlo "
     "app \u2014 and says when there are others.",
     {},
     {}},
    {"list_workspaces",
     "Every workspace on this machine, with how much is in each, which one the Wenlo app has open, and which one "
     "this session is reading. Every other tool reads one workspace at a time; this is how you find out there are "
     "others.",
     {},
     {}},
    {"switch_workspace",
     "Read and file into a different workspace, by name or id, for the rest of this session. Only this session: "
     "the Wenlo app stays on whatever it has open, and other assistants are unaffected. Without this, every tool "
     "follows whichever workspace the app has open. Pass follow_app: true to go back to that.",
     {{"workspace", "string",
       "The workspace's name, as list_workspaces shows it, or its id. Case does not matter; part of a name is "
       "enough when only one workspace matches it."},
      {"follow_app", "boolean",
       "True to drop this session's choice and follow whichever workspace the app has open, as it did before "
       "switching. `workspace` is ignored when this is set."}},
     {}},
};

// Makes the schema of a single argument. The `limit` of search_work, for example, becomes an
// object with type "integer" and the description "How many results. Default 20."; that 20 is plain
// text, so it has to be kept in step with the default in limit_argument by hand.
json::Value argument_schema(const ArgumentSpec& spec) {
  json::Value out = json::Value::object();
  out["type"] = std::string(spec.type);
  // Set for create_task's priority alone; the other arguments get no enum and are limited by their
  // type only.
  if (spec.priority_words) {
    json::Value words = json::Value::array();
    for (std::string_view w : kPriorityWords) words.push_back(std::string(w));
    out["enum"] = std::move(words);
  }
  // An argument without a description, such as the title of create_task, gets no such key at all
  // rather than an empty string.
  if (!spec.description.empty()) out["description"] = std::string(spec.description);
  return out;
}

// Nests one row as MCP expects it: name and description at the top, and the arguments one level
// down inside a schema of their own.
json::Value tool_object(const ToolSpec& spec) {
  json::Value properties = json::Value::object();
  // Keyed by name, so an argument listed twice in one row would keep only its last schema.
  for (const ArgumentSpec& a : spec.arguments) properties[std::string(a.name)] = argument_schema(a);
  json::Value schema = json::Value::object();
  // A call's arguments arrive as one JSON object, so this type is fixed whatever the row holds.
  schema["type"] = "object";
  schema["properties"] = std::move(properties);
  // Left out when nothing is required, as for list_notes, since older JSON Schema drafts do not
  // accept an empty array here.
  if (spec.required.size() > 0) {
    json::Value required = json::Value::array();
    for (std::string_view r : spec.required) required.push_back(std::string(r));
    schema["required"] = std::move(required);
  }
  json::Value out = json::Value::object();
  out["name"] = std::string(spec.name);
  out["description"] = std::string(spec.description);
  // Spelt in camel case because that is the key MCP defines; a client would not find the schema
  // under another spelling.
  out["inputSchema"] = std::move(schema);
  return out;
}

}  // namespace

json::Value tool_catalogue() {
  json::Value tools = json::Value::array();
  // The tools keep the order of the table, so moving a row moves it in the answer too.
  for (const ToolSpec& t : kTools) tools.push_back(tool_object(t));
  return tools;
}

}  // namespace wenlo::mcp
