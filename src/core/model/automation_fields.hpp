// The field tables of automation rules: each field's JSON key and, for a stored
// record, its table and column, in one place for the JSON forms and the store.
#pragma once

#include <string_view>
#include <tuple>

#include "core/json/field.hpp"
#include "core/model/automation.hpp"

template <>
struct wenlo::json::RecordDef<wenlo::Automation> {
  static constexpr std::string_view name = "Automation";
  static constexpr std::string_view table = "automations";
  static constexpr auto fields = std::make_tuple(
      field("id", &Automation::id), field("name", &Automation::name), field("teamId", &Automation::team_id),
      field("enabled", &Automation::enabled), field("when", &Automation::when).json_in("trigger", "trigger", "rule"),
      field("conditions", &Automation::conditions).json_in("conditions", "conditions", "rule"),
      field("then", &Automation::then).json_in("actions", "actions", "rule"));
};
