// The session of one server process, and for every call the workspace it
// reads, the team it works in and the user it acts as. Nothing but the
// workspace chosen with switch_workspace outlives a call.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/workspace.hpp"
#include "core/store/store.hpp"
#include "mcp/said.hpp"

namespace wenlo::mcp {

struct McpSession {
  explicit McpSession(Store s) : store(std::move(s)) {}
  Store store;  // its writes carry the origin "assistant"
  mutable std::mutex choice_lock;
  std::optional<std::string> choice;  // the workspace switch_workspace chose
};

enum class ChoiceReason : std::uint8_t { SessionChoice, FollowsApp, FirstByName };

struct ResolvedWorkspace {
  Workspace chosen;
  std::vector<Workspace> others;  // load order, without `chosen`
  std::optional<Workspace> app_workspace;
  bool choice_gone = false;
  ChoiceReason reason = ChoiceReason::FirstByName;
};

struct CallContext {
  Workspace workspace;
  Team team;
};

Said<ResolvedWorkspace> choose_workspace(const McpSession& session);
Said<Team> call_team(const McpSession& session, const Workspace& workspace);
Said<CallContext> call_context(const McpSession& session);
// The local user's id; the server never creates one.
Said<std::string> session_user(const McpSession& session);
std::string explain_choice(const ResolvedWorkspace& resolved);
void set_session_choice(McpSession& session, std::optional<std::string> workspace_id);
// By id, else by a name equal but for the case of A-Z, else by a unique part of a name.
Said<Workspace> find_workspace(const std::vector<Workspace>& workspaces, std::string_view text);

// The text between double quotes with escapes, as the not-found sentences show it.
std::string quoted(std::string_view text);

}  // namespace wenlo::mcp
