/*
 * Works out which workspace, team and user a tool call is for, and puts that choice into words.
 * call_context runs choose_workspace and then call_team anew for each call, so a change made in
 * the app shows up in the next one. The session's own choice goes first, then the workspace the
 * app has open, then the first one loaded. The choice is the one piece of shared state changed
 * here, and it is read and written under choice_lock.
 */
#include "core/records/teams.hpp"
#include "core/records/users.hpp"
#include "mcp/session.hpp"

#include <algorithm>
#include <cstdio>

#include "core/store/settings.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"
#include "ops/bootstrap.hpp"

namespace wenlo::mcp {

namespace {

// Returns a copy so that the lock is held only for the copying, not while the caller goes on to
// use the value.
std::optional<std::string> copy_choice(const McpSession& session) {
  std::lock_guard guard(session.choice_lock);
  return session.choice;
}

std::string join_with_commas(const std::vector<Workspace>& workspaces) {
  std::string out;
  for (const Workspace& w : workspaces) {
    if (!out.empty()) out += ", ";
    out += w.name;
  }
  return out;
}

constexpr std::string_view kGoneChoicePrefix =
    "The workspace switch_workspace chose is no longer on this machine, so this has gone back to following the app. ";

}  // namespace

Said<ResolvedWorkspace> choose_workspace(const McpSession& session) {
  std::vector<Workspace> all = TRY(load_workspaces(session.store));
  if (all.empty()) return refuse("There is no workspace yet. Open Wenlo once to make one.");
  auto active = TRY(read_setting(session.store, setting::kActiveWorkspaceId));
  // Returns all.end() when the id is not among the workspaces. The iterators point into the local
  // list, so it must not be changed while one is in use.
  auto with_id = [&](std::string_view id) { return std::ranges::find(all, id, &Workspace::id); };

  ResolvedWorkspace out;
  if (active) {
    // A saved id that matches no loaded workspace leaves app_workspace empty, just as if the app
    // had saved none.
    if (auto it = with_id(*active); it != all.end()) out.app_workspace = *it;
  }
  auto choice = copy_choice(session);
  auto chosen = choice ? with_id(*choice) : all.end();
  if (chosen != all.end()) {
    out.reason = ChoiceReason::SessionChoice;
  } else {
    // Set only when a choice was made and its workspace is missing; a session that chose nothing
    // is not told that something is gone. The stored choice itself stays as it is.
    out.choice_gone = choice.has_value();
    out.reason = out.app_workspace ? ChoiceReason::FollowsApp : ChoiceReason::FirstByName;
    // begin() is valid because an empty list was refused at the top. Calling it the first by name
    // relies on load_workspaces returning them in name order.
    chosen = out.app_workspace ? with_id(out.app_workspace->id) : all.begin();
  }
  out.chosen = *chosen;
  for (const Workspace& w : all)
    if (w.id != out.chosen.id) out.others.push_back(w);
  return out;
}

Said<Team> call_team(const McpSession& session, const Workspace& workspace) {
  std::vector<Team> teams = TRY(load_teams(session.store, workspace.id));
  auto team = pick_active_team(session.store, teams);
  if (!team)
    return refuse(workspace.name +
                  " has no teams on this machine yet. If it is shared, open it in Wenlo once so it syncs down.");
  return *team;
}

Said<CallContext> call_context(const McpSession& session) {
  ResolvedWorkspace resolved = TRY(choose_workspace(session));
  Team team = TRY(call_team(session, resolved.chosen));
  // Both parts are moved out of locals that are not used again; the team had to be found first,
  // since that reads resolved.chosen.
  return CallContext{std::move(resolved.chosen), std::move(team)};
}

Said<std::string> session_user(const McpSession& session) {
  constexpr std::string_view kWhoAreYou = "Open Wenlo once so it knows who you are.";
  auto id = TRY(read_setting(session.store, setting::kLocalUserId));
  if (!id) return refuse(std::string(kWhoAreYou));
  auto user = load_user(session.store, *id);
  // An id that leads to no user gets the same sentence as having no id at all, as the remedy is
  // the same.
  if (!user) return refuse(std::string(kWhoAreYou));
  return user->id;
}

std::string explain_choice(const ResolvedWorkspace& r) {
  // The prefix goes only with the last two reasons, because choose_workspace sets choice_gone just
  // where the session's choice could not be used.
  std::string out(r.choice_gone ? kGoneChoicePrefix : "");
  switch (r.reason) {
    case ChoiceReason::SessionChoice:
      // This has to be tested first, as the branches below read the app's workspace.
      if (!r.app_workspace) {
        out += "Chosen with switch_workspace for this session.";
      } else if (r.app_workspace->id == r.chosen.id) {
        out +=
            "Chosen with switch_workspace for this session \u2014 also the one open in the app, but this session "
            "stays here if the app moves. switch_workspace with follow_app: true follows the app instead.";
      } else {
        out += "Chosen with switch_workspace for this session. The app has " + r.app_workspace->name +
               " open; switch_workspace with follow_app: true goes back to that.";
      }
      break;
    case ChoiceReason::FollowsApp:
      out +=
          "The one open in the Wenlo app. This follows the app: switch workspaces there and the next call here "
          "reads the new one.";
      break;
    case ChoiceReason::FirstByName:
      out +=
          "The app has not said which workspace it has open, so this is the first by name. Open Wenlo to settle "
          "it, or switch_workspace to choose.";
      break;
  }
  return out;
}

void set_session_choice(McpSession& session, std::optional<std::string> workspace_id) {
  std::lock_guard guard(session.choice_lock);
  session.choice = std::move(workspace_id);
}

// Each step is tried only when the one before found nothing, and a step that finds several refuses
// instead of guessing. With "Home" and "Home Office", the text "home" gives "Home" by its full
// name, while "hom" fits both and is refused with the two names listed.
Said<Workspace> find_workspace(const std::vector<Workspace>& workspaces, std::string_view text) {
  std::string_view t = trim_white_space(text);
  if (auto it = std::ranges::find(workspaces, t, &Workspace::id); it != workspaces.end()) return *it;

  std::vector<Workspace> named;
  for (const Workspace& w : workspaces)
    if (equals_ascii_ignore_case(w.name, t)) named.push_back(w);
  if (named.size() == 1) return named.front();
  if (named.size() > 1)
    return refuse("More than one workspace is called " + quoted(t) + ". Use its id instead \u2014 list_workspaces shows them.");

  // An empty query is contained in each name, so blank text that matched nothing earlier picks the
  // workspace if there is just one and otherwise gets the list of them all.
  std::string query = to_lower(t);
  std::vector<Workspace> partial;
  for (const Workspace& w : workspaces)
    if (to_lower(w.name).find(query) != std::string::npos) partial.push_back(w);
  if (partial.size() == 1) return partial.front();
  if (partial.size() > 1)
    return refuse("More than one workspace matches " + quoted(t) + ": " + join_with_commas(partial) + ". Say which.");
  return refuse("There is no workspace called " + quoted(t) + ". The workspaces are: " + join_with_commas(workspaces) +
                ".");
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  // The loop has no step of its own: next_code_point moves pos forward. Each continue in the
  // switch belongs to this loop and skips the general case below.
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = next_code_point(text, pos);
    switch (c) {
      case U'"': out += "\\\""; continue;
      case U'\\': out += "\\\\"; continue;
      case U'\t': out += "\\t"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\n': out += "\\n"; continue;
      case U'\0': out += "\\0"; continue;
      default: break;
    }
    if (is_grapheme_extend(c) || !is_printable(c)) {
      // The largest code point, 10ffff, needs ten characters and the closing zero, so 16 is
      // enough.
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
      out += buf;
    } else {
      append_utf8(out, c);
    }
  }
  out += '"';
  return out;
}

}  // namespace wenlo::mcp
