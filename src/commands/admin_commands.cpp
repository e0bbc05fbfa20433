// The workspace administration commands: one handler per row of the online
// client's table, which says what each reads, sends and replies.
#include <utility>

#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/online_task.hpp"
#include "online/client/admin_flows.hpp"

namespace wenlo::commands {

namespace {

template <std::size_t I>
Plan administer(Args& args) {
  const online::AdminRequest& request = online::admin_requests()[I];
  online::AdminArgs values;
  for (std::string_view key : request.args)
    if (!key.empty()) values[std::string(key)] = args.required<std::string>(key);
  return online_task([&request, values](OnlineCall& call) {
    return online::administer(call.engine, call.store, request, values);
  });
}

template <std::size_t... I>
constexpr auto admin_table(std::index_sequence<I...>) {
  return std::array<Command, sizeof...(I)>{
      Command{online::admin_requests()[I].command, CommandKind::Async, administer<I>}...};
}

constexpr std::size_t kAdminCount = 14;

}  // namespace

std::span<const Command> admin_commands() {
  static const auto table = admin_table(std::make_index_sequence<kAdminCount>());
  return table;
}

}  // namespace wenlo::commands
