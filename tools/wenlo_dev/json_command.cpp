/*
 * Reads a JSON text as a named type and answers what was read, or the reader's failure text.
 * run_json looks the name up in the three groups' tables, then calls one of the type's two
 * functions, on the text itself or on a value parsed from it.
 */
#include <array>
#include <cstring>

#include "core/base/try.hpp"
#include "wenlo_dev/commands.hpp"
#include "wenlo_dev/json_types.hpp"

namespace wenlo_dev {

namespace {

constexpr const char* kJsonUsage = "json read|read-value <Type> <json-text>";

const JsonType* find_type(std::string_view name) {
  // The spans view static tables, so the pointer answered stays good after the loop.
  for (auto group : {entity_json_types(), journal_json_types(), message_json_types()}) {
    for (const auto& t : group)
      if (name == t.name) return &t;
  }
  return nullptr;
}

}  // namespace

Outcome run_json(const Args& args) {
  if (args.size() != 3 || (args[0] != "read" && args[0] != "read-value")) return usage_error(kJsonUsage);
  const JsonType* type = find_type(args[1]);
  if (!type) return fail_with("unknown type " + args[1]);
  bool ok = false;
  std::string out;
  if (args[0] == "read") {
    out = type->from_text(args[2], ok);
  } else {
    // The value is parsed first, as the desktop shell parses command arguments.
    auto value = TRY(wenlo::json::parse(args[2]));
    out = type->from_value(value, ok);
  }
  if (!ok) return fail_with(out);
  return Lines{out};
}

}  // namespace wenlo_dev
