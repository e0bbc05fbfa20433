/*
 * Reads a call's arguments key by key and keeps the first failure. The text is parsed once on
 * construction, but a parse error surfaces only when a key is looked up, so a handler that reads
 * nothing never sees it. Listing uses the same handlers with the failure set beforehand: keys are
 * noted, values never read.
 */
#include "commands/args.hpp"

#include "commands/command.hpp"
#include "core/messages/args.hpp"

namespace wenlo::commands {

Args::Args(std::string_view command, std::string_view args_json, const integrations::AssistantPlace* place)
    : command_(command), args_(json::parse(args_json)), place_(place) {}

Args Args::listing(std::string_view command, std::vector<ArgumentKey>& keys) {
  Args args(command, "{}");
  args.failure_ = "only listing the keys";
  args.listed_ = &keys;
  return args;
}

void Args::note(std::string_view key, bool required) {
  if (!listed_) return;
  // A key asked for twice keeps its first place and its first required flag.
  for (const ArgumentKey& k : *listed_)
    if (k.name == key) return;
  listed_->push_back({std::string(key), required});
}

const integrations::AssistantPlace& Args::assistant_place() const {
  // Handlers run without a dispatcher only in tests of argument reading.
  static const integrations::AssistantPlace kNowhere{};
  return place_ ? *place_ : kNowhere;
}

const json::Value* Args::member(std::string_view key) {
  // Text that is not JSON at all fails at the first key with the reader's words.
  if (!args_) {
    fail_reason(key, args_.error().text());
    return nullptr;
  }
  // For JSON such as [1], a required key counts as missing and an optional one as none.
  if (!args_->is_object()) return nullptr;
  auto it = args_->find(key);
  return it == args_->end() ? nullptr : &*it;
}

void Args::fail_missing(std::string_view key) {
  // member may just have recorded a parse error and returned null; that reason must not be
  // overwritten.
  if (failed()) return;
  fail_reason(key, missing_key_text(command_, key));
}

bool Args::fail_reason(std::string_view key, std::string_view reason) {
  failure_ = invalid_args_text(key, command_, reason);
  return false;
}

std::vector<ArgumentKey> argument_keys(const Command& command) {
  std::vector<ArgumentKey> keys;
  Args args = Args::listing(command.name, keys);
  (void)command.handler(args);
  return keys;
}

}  // namespace wenlo::commands
