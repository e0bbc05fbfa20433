// Connecting AI assistants to the MCP server. Synchronous: they touch no
// database, only the assistants' own files, and answer on the window's thread.
#include <vector>

#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "core/integrations/assistants.hpp"
#include "core/json/text.hpp"

namespace wenlo::commands {

namespace {

namespace ai = integrations;

// Works for whatever type json::to_text accepts, so the handlers below hand over statuses, option
// lists and snippets alike and get a success answer.
template <class T>
Answer answer_value(const T& value) {
  return Answer::value(json::to_text(value));
}

// A refusal keeps its CommandError, so the window gets the error object with its code; a success
// answers with the change itself as JSON.
Answer answer_change(std::expected<ai::ClientChange, CommandError> change) {
  if (!change) return Answer::error(change.error());
  return answer_value(*change);
}

Plan ai_clients(Args& args) { return answer_value(ai::ai_client_statuses(args.assistant_place())); }

Plan habit_options(Args&) { return answer_value(ai::habit_option_list(ai::all_habits())); }

// The assistants' files are changed inside the handler, not in a job returned for later. So
// failed() has to be checked first, or missing arguments would reach set_client_habits. The "null"
// is a placeholder: Dispatcher::run sees args.failed() and replies with the argument failure
// instead.
Plan set_habits(Args& args) {
  auto id = args.required<std::string>("id");
  auto habits = args.required<std::vector<std::string>>("habits");
  if (args.failed()) return Answer::value("null");
  return answer_change(ai::set_client_habits(args.assistant_place(), id, habits));
}

// Same early return as set_habits: without it a call lacking an id would go on to connect.
Plan connect_client(Args& args) {
  auto id = args.required<std::string>("id");
  if (args.failed()) return Answer::value("null");
  return answer_change(ai::connect_ai_client(args.assistant_place(), id));
}

// The failed() check guards the disconnect in the same way, as the work happens before the handler
// returns.
Plan disconnect_client(Args& args) {
  auto id = args.required<std::string>("id");
  if (args.failed()) return Answer::value("null");
  return answer_change(ai::disconnect_ai_client(args.assistant_place(), id));
}

Plan mcp_snippets(Args& args) { return answer_value(ai::mcp_install_snippets(args.assistant_place())); }

Plan mcp_setup(Args& args) { return answer_value(ai::mcp_server_entry(args.assistant_place())); }

// Sync makes each handler run on the thread that called dispatch, so its file work finishes before
// dispatch returns.
constexpr Command kAssistantCommands[] = {
    {"ai_clients", CommandKind::Sync, ai_clients},
    {"habit_options", CommandKind::Sync, habit_options},
    {"set_habits", CommandKind::Sync, set_habits},
    {"connect_client", CommandKind::Sync, connect_client},
    {"disconnect_client", CommandKind::Sync, disconnect_client},
    {"mcp_snippets", CommandKind::Sync, mcp_snippets},
    {"mcp_setup", CommandKind::Sync, mcp_setup},
};

}  // namespace

std::span<const Command> assistant_commands() { return kAssistantCommands; }

}  // namespace wenlo::commands
