// The account's commands: password and browser sign-in, sign-out, and the
// account's own requests (password, devices, name). Each runs as its own
// task on the runtime against the online client and answers through the
// online errors' conversion; none nudges the sync wake-up.
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/online_task.hpp"
#include "online/client/account_flows.hpp"
#include "online/client/browser_sign_in.hpp"

namespace wenlo::commands {

namespace {

using online::AppResult;

// The reader of its own keeps the sign-in strings out of the failure text. Reading happens here,
// while the plan is built, and the task owns the result, so it needs nothing from args when it
// runs later.
Plan sign_in(Args& args) {
  auto sign_in_args = args.required_by<SignInArgs>("args", [](const json::Value& v) { return read_sign_in_args(v); });
  return online_task(
      [a = std::move(sign_in_args)](OnlineCall& call) { return online::sign_in(call.engine, call.store, a); }, true);
}

// Asks for no key, so whatever arguments a call carries cannot make it fail.
Plan sign_out(Args&) {
  return online_task([](OnlineCall& call) { return online::sign_out(call.engine, call.store); }, true);
}

Plan sign_in_dovetrim(Args& args) {
  // Required, with no default: a call without it is answered with the missing-key sentence and no
  // sign-in starts.
  bool link = args.required<bool>("link");
  return online_task(
      [link](OnlineCall& call) {
        // The callback copies this pointer, so it holds no reference to call.
        Opener* opener = call.opener;
        online::BrowserOpen open = [opener](const std::string& url) -> std::expected<void, std::string> {
          // Without an opener the flow receives this error as its result, instead of a null
          // pointer being used.
          if (!opener) return std::unexpected(std::string("nothing here opens pages"));
          return opener->open_url(url);
        };
        return online::sign_in_dovetrim(call.engine, call.store, link, std::move(open));
      },
      true);
}

// Keys are read in this order and the first failure is kept: a call with neither password is told
// only about currentPassword.
Plan change_password(Args& args) {
  auto current = args.required<Secret>("currentPassword");
  auto next = args.required<Secret>("newPassword");
  return online_task([current, next](OnlineCall& call) {
    return online::change_password(call.engine, call.store, current, next);
  });
}

Plan account_sessions(Args&) {
  return online_task([](OnlineCall& call) { return online::account_sessions(call.engine, call.store); });
}

// The id is copied into the task, since the handler's local is gone by the time the task runs.
Plan revoke_account_session(Args& args) {
  auto id = args.required<std::string>("id");
  return online_task(
      [id](OnlineCall& call) { return online::revoke_account_session(call.engine, call.store, id); });
}

Plan rename_me(Args& args) {
  auto name = args.required<std::string>("displayName");
  return online_task([name](OnlineCall& call) { return online::rename_me(call.engine, call.store, name); });
}

// Listing a command's keys runs its handler on arguments that have already failed, so each handler
// here must ask for its keys unconditionally and leave all real work to the task.
constexpr Command kAccountCommands[] = {
    {"sign_in", CommandKind::Async, sign_in},
    {"sign_out", CommandKind::Async, sign_out},
    {"sign_in_dovetrim", CommandKind::Async, sign_in_dovetrim},
    {"change_password", CommandKind::Async, change_password},
    {"account_sessions", CommandKind::Async, account_sessions},
    {"revoke_account_session", CommandKind::Async, revoke_account_session},
    {"rename_me", CommandKind::Async, rename_me},
};

}  // namespace

// The span points at static storage and stays valid for the whole run.
std::span<const Command> account_commands() { return kAccountCommands; }

}  // namespace wenlo::commands
