// search_work: the workspace's tasks, projects, comments and notes that hold
// every word, optionally narrowed to one project's tasks.
#include <algorithm>
#include <set>

#include "core/records/issue_reads.hpp"
#include "ops/search_ops.hpp"
#include "mcp/arguments.hpp"
#include "mcp/lookups.hpp"
#include "mcp/tools.hpp"

namespace wenlo::mcp {

namespace {

// Narrowing to a project happens after the search, so more hits are fetched than will be shown.
// With a limit of 5 the search is asked for 50; if 30 of those are tasks of other projects, 20
// remain and are cut to 5.
constexpr std::size_t kCandidatesPerHit = 10;

std::string_view kind_label(SearchKind kind) {
  switch (kind) {
    case SearchKind::Issue: return "task";
    case SearchKind::Project: return "project";
    case SearchKind::Comment: return "comment";
    case SearchKind::Sticky: return "note";
  }
  // Reached only by a value outside the enumerators, as each case above returns.
  return "task";
}

// Tasks outside the project go; a matching comment, project or note stays.
Said<std::string> narrow_to_project(McpSession& session, std::string_view project_text, std::size_t limit,
                                    std::vector<SearchHit>& hits) {
  Project project = TRY(lookup_project(session, project_text));
  auto tasks = TRY(load_project_issues(session.store, project.id));
  std::set<std::string> in_project;
  for (const Issue& t : tasks) in_project.insert(t.id);
  // erase_if keeps the remaining hits in their order, so the cut to the limit below drops the last
  // ones of the search's own order. Cutting first could leave fewer hits than asked for while
  // matching ones were thrown away.
  std::erase_if(hits, [&](const SearchHit& h) { return h.kind == SearchKind::Issue && !in_project.contains(h.id); });
  if (hits.size() > limit) hits.resize(limit);
  return " in " + project.name;
}

}  // namespace

ToolAnswer search_work_tool(McpSession& session, const json::Value& arguments) {
  std::string query = TRY(required_text(arguments, "query", "Give me something to search for."));
  std::size_t limit = limit_argument(arguments, "limit");
  auto project_text = raw_text_argument(arguments, "project");
  CallContext context = TRY(call_context(session));
  auto hits = TRY(search_workspace(OpsContext(session.store), context.workspace.id, query,
                                   project_text ? limit * kCandidatesPerHit : limit));
  std::string where;
  // The hits are changed in place and the returned phrase names the project. Without a project the
  // phrase stays empty, and both sentences below still read properly.
  if (project_text) where = TRY(narrow_to_project(session, *project_text, limit, hits));
  if (hits.empty()) return "Nothing matches " + query + where + ".";
  std::string out = std::to_string(hits.size()) + " matches for " + query + where + ":\n";
  for (const SearchHit& h : hits) {
    out += "\n" + std::string(kind_label(h.kind)) + " \u2014 " + h.title;
    if (!h.snippet.empty()) out += "\n  " + h.snippet;
  }
  return out;
}

}  // namespace wenlo::mcp
