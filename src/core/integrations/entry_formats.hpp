// The two formats behind server_entry.hpp. Each reads a text once into facts
// and makes the edited text; the shared check runs on what they return.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/integrations/server_entry.hpp"

namespace wenlo::integrations {

// The reader's text on failure; a structural fault goes in `unreadable`.
std::expected<ConfigFacts, std::string> json_config_facts(std::string_view text);
std::expected<ConfigFacts, std::string> toml_config_facts(std::string_view text);

// The new text, or the refusal of kind unreadable (reader or writer failed,
// wrong shape). `command` none removes the entry.
std::expected<std::string, EntryEditError> json_entry_edit(std::string_view text, std::optional<std::string_view> command);
std::expected<std::string, EntryEditError> toml_entry_edit(std::string_view text, std::optional<std::string_view> command);

// Nothing but white space.
bool is_blank(std::string_view text);

}  // namespace wenlo::integrations
