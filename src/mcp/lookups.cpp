/*
 * Finds the task or project an assistant means and words parts of the answers. Both lookups first
 * take the call's context from the session, which fixes the workspace they may answer from; a
 * failure there or in a TRY ends the lookup early. Anything not found or ambiguous becomes a
 * refusal that tells the assistant what to say next. The remaining functions only format text and
 * need no session.
 */
#include "core/records/issue_reads.hpp"
#include "core/records/projects.hpp"
#include "core/records/teams.hpp"
#include "mcp/lookups.hpp"

#include <algorithm>
#include <charconv>

#include "core/util/unicode.hpp"

namespace wenlo::mcp {

namespace {

// An optional "+" and decimal digits that fit a signed 64-bit number.
std::optional<std::int64_t> task_number(std::string_view text) {
  // std::from_chars does not accept a leading plus, so it is taken off first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // The digit check also keeps out a minus sign, which from_chars would accept.
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::int64_t n = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), n);
  // Too many digits end here as out of range, and the text is then tried as an id.
  if (r.ec != std::errc{} || r.ptr != text.data() + text.size()) return std::nullopt;
  return n;
}

// The team of the call's workspace whose key a reference's prefix is. A
// prefix that names none (a typo, another workspace's team) names no task:
// taking it for the call's team would change the wrong one.
Said<std::optional<Team>> team_keyed(const McpSession& session, const CallContext& context, std::string_view prefix) {
  std::vector<Team> teams = TRY(load_teams(session.store, context.workspace.id));
  auto it = std::ranges::find_if(teams, [&](const Team& t) { return equals_ascii_ignore_case(t.key, prefix); });
  if (it == teams.end()) return std::nullopt;
  return *it;
}

std::vector<std::string> project_names(const std::vector<Project>& projects) {
  std::vector<std::string> out;
  for (const Project& p : projects) out.push_back(p.name);
  return out;
}

}  // namespace

Said<FoundTask> lookup_task(const McpSession& session, std::string_view text) {
  CallContext context = TRY(call_context(session));
  // Split at the last hyphen, so a key may contain hyphens itself: "A-B-7" is key "A-B" and number
  // 7.
  if (auto hyphen = text.rfind('-'); hyphen != std::string_view::npos) {
    if (auto number = task_number(trim_white_space(text.substr(hyphen + 1)))) {
      auto team = TRY(team_keyed(session, context, trim_white_space(text.substr(0, hyphen))));
      if (team) {
        if (auto task = TRY(find_team_issue(session.store, team->id, *number)))
          return FoundTask{std::move(*task), std::move(*team), std::move(context)};
      }
    }
  }
  // Also reached when the prefix names no team or the team has no such number, since an id may
  // itself end in a hyphen and digits.
  auto task = load_issue(session.store, text);
  if (!task) return refuse("There is no task called " + std::string(text) + ".");
  // An id is looked up without regard to workspace, so it can hit a task elsewhere. The reference
  // path needs no such check, as its team came from this workspace.
  if (task->workspace_id != context.workspace.id) {
    auto home = load_workspace(session.store, task->workspace_id);
    std::string there = home ? home->name : "another workspace";
    return refuse("That task is in " + there + ", not " + context.workspace.name + ". switch_workspace to " + there +
                  " first to work on it.");
  }
  // Reads the team from the store only when it is not the one already in the context.
  Team team = task->team_id == context.team.id ? context.team : TRY(load_team(session.store, task->team_id));
  return FoundTask{std::move(*task), std::move(team), std::move(context)};
}

Said<Project> lookup_project(const McpSession& session, std::string_view text) {
  CallContext context = TRY(call_context(session));
  std::string query = to_lower(trim_white_space(text));
  std::vector<Project> projects = TRY(load_projects(session.store, context.workspace.id));
  // A whole-name match wins before parts are tried, so "App" finds App even beside "App Store".
  for (const Project& p : projects)
    if (to_lower(p.name) == query) return p;
  std::vector<Project> partial;
  for (const Project& p : projects)
    if (to_lower(p.name).find(query) != std::string::npos) partial.push_back(p);
  // Part of a name counts only when it picks out a single project.
  if (partial.size() == 1) return partial.front();
  if (partial.size() > 1)
    return refuse(std::string(text) + " could mean " + join_names(project_names(partial)) + ". Which one?");
  return refuse("There is no project called " + std::string(text) + ". There is " +
                join_names(project_names(projects)) + ".");
}

std::string task_reference(const Team& team, const Issue& task) {
  return to_upper(team.key) + "-" + std::to_string(task.number);
}

std::string join_names(const std::vector<std::string>& names) {
  if (names.empty()) return "nothing";
  std::string out = names.front();
  for (std::size_t i = 1; i < names.size(); ++i) {
    // The last name gets "and": three names give "A, B and C".
    out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

std::string task_count_text(std::uint64_t n) { return n == 1 ? "1 task" : std::to_string(n) + " tasks"; }

// An opening bracket with no partner drops the rest of the text, and a stray closing one is
// dropped too.
std::string strip_markup(std::string_view text) {
  std::string out;
  bool inside = false;
  for (char c : text) {
    if (c == '<') inside = true;
    else if (c == '>') inside = false;
    else if (!inside) out += c;
  }
  return out;
}

}  // namespace wenlo::mcp

namespace wenlo::mcp {

namespace {

constexpr std::string_view kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};

}  // namespace

std::string day_month(const Timestamp& t) {
  CivilDate d = t.date();
  // Months count from 1 and the array from 0, so month 3 reads index 2, March.
  return std::to_string(d.day) + " " + std::string(kMonthNames[d.month - 1]);
}

std::string day_month_year(const Timestamp& t) { return day_month(t) + " " + std::to_string(t.date().year); }

}  // namespace wenlo::mcp
