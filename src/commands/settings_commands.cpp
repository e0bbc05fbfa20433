// A window's start: the bootstrap bundle, its preferences and its wording.
// Settings take any key and any value: the front-end keeps its own
// preferences here, and nothing is checked or trimmed.
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/ops_job.hpp"
#include "commands/store_job.hpp"
#include "core/store/settings.hpp"
#include "ops/bootstrap.hpp"
#include "ops/vocabulary.hpp"

namespace wenlo::commands {

namespace {

constexpr std::string_view kPlatform = "platform-linux";
constexpr std::string_view kFirstWorkspaceName = "My workspace";

Plan bootstrap(Args&) {
  return ops_job([](OpsContext& ops) { return load_bootstrap(ops, kPlatform, kFirstWorkspaceName); });
}

// The stored text, or null when the key has no row.
Plan get_setting(Args& args) {
  auto key = args.required<std::string>("key");
  return store_job([key](const JobContext& cx) { return read_setting(cx.store, key); });
}

Plan set_setting(Args& args) {
  auto key = args.required<std::string>("key");
  auto value = args.required<std::string>("value");
  return store_job([key, value](const JobContext& cx) { return write_setting(cx.store, key, value); });
}

Plan set_vocabulary(Args& args) {
  auto wording = args.required<std::string>("vocabulary");
  return ops_job([wording](OpsContext& ops) { return set_vocabulary_wording(ops, wording); });
}

constexpr Command kSettingsCommands[] = {
    {"bootstrap", CommandKind::Async, bootstrap},
    {"get_setting", CommandKind::Async, get_setting},
    {"set_setting", CommandKind::Async, set_setting},
    {"set_vocabulary", CommandKind::Async, set_vocabulary},
};

}  // namespace

std::span<const Command> settings_commands() { return kSettingsCommands; }

}  // namespace wenlo::commands
