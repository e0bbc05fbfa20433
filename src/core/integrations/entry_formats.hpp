// The two formats behind server_entry.hpp. Each reads a text once into facts
// and makes the edited text; the shared check runs on what they return.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/integrations/server_entry.hpp"

namespace wenlo::integrations {

// The reader's text on failure; a structural fault goes in `unreadable`.
std::expected<ConfigFacts, std::string> json_config_facts(std::string_view text);
std::expected<ConfigFacts, std::string> toml_config_facts(std::string_view text);
// The JSON entry names alone, building nothing but the servers object: the
// check of an edit's own result runs on large files.
std::expected<std::vector<std::string>, std::string> json_entry_names(std::string_view text);

// The new text with the entries as they stood, from one reading, or the
// refusal (reader failed or wrong shape: unreadable). `command` none removes
// the entry.
EntryEditResult json_entry_edit(std::string_view text, std::optional<std::string_view> command);
EntryEditResult toml_entry_edit(std::string_view text, std::optional<std::string_view> command);

// Every name but "wenlo", and whether "wenlo" was there.
template <class Names>
EntryEdit entry_edit_of(std::string text, const Names& names) {
  EntryEdit edit{std::move(text), {}, false};
  for (const auto& name : names) {
    if (name == "wenlo")
      edit.existed = true;
    else
      edit.others.emplace_back(name);
  }
  return edit;
}

// Nothing but white space.
bool is_blank(std::string_view text);

}  // namespace wenlo::integrations
