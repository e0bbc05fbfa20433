/*
 * Routes each request to the JSON or TOML code by format and distrusts what an edit gives back.
 * Adding and removing take the same path: the format's code makes the new text and lists the other
 * servers it saw before, then that text is parsed again and its names compared with the list.
 * Nothing here touches the disk; callers get either a checked text or an error.
 */
#include "core/integrations/server_entry.hpp"

#include <algorithm>

#include "core/integrations/entry_formats.hpp"

namespace wenlo::integrations {

namespace {

std::expected<ConfigFacts, std::string> facts_of(std::string_view text, ConfigFormat format) {
  return format == ConfigFormat::Json ? json_config_facts(text) : toml_config_facts(text);
}

EntryEditResult edited_text(std::string_view text, ConfigFormat format, std::optional<std::string_view> command) {
  return format == ConfigFormat::Json ? json_entry_edit(text, command) : toml_entry_edit(text, command);
}

bool has_name(const std::vector<std::string>& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

// The check both edits run on their own result: "wenlo" there (or gone) and
// every other server kept.
std::expected<void, std::string> check_server_entry_edit(std::string_view text, ConfigFormat format, bool adding,
                                                         const std::vector<std::string>& others) {
  // Parses the edited text afresh, so a broken result is caught here and not in the assistant.
  auto names = server_entry_names(text, format);
  if (!names) return std::unexpected(adding ? "the result would not parse: " + names.error() : names.error());
  if (adding && !has_name(*names, "wenlo")) return std::unexpected("Wenlo would not be in the result");
  if (!adding && has_name(*names, "wenlo")) return std::unexpected("Wenlo would still be there");
  // Compares names, not settings: with others "a" and "b" and a result naming just "a", the edit
  // fails with "b would be lost".
  for (const auto& name : others) {
    if (!has_name(*names, name)) return std::unexpected(name + " would be lost");
  }
  return {};
}

}  // namespace

ConfigFacts config_facts(std::string_view text, ConfigFormat format) {
  if (is_blank(text)) return ConfigFacts{};
  auto facts = facts_of(text, format);
  // A parse failure becomes a value in `unreadable`, so callers of this function have no error
  // path.
  if (!facts) return ConfigFacts{facts.error(), {}, std::nullopt};
  return std::move(*facts);
}

// A TOML `mcp_servers` that is not a table yields an empty list, not an error, which lets the
// check pass after a removal that had nothing to take out.
std::expected<std::vector<std::string>, std::string> server_entry_names(std::string_view text, ConfigFormat format) {
  if (format == ConfigFormat::Json) return json_entry_names(text);
  auto facts = facts_of(text, format);
  if (!facts) return std::unexpected(facts.error());
  return std::move(facts->names);
}

// None can mean no entry, no string command or an unparsable text.
std::optional<std::string> installed_server_command(std::string_view text, ConfigFormat format) {
  auto facts = facts_of(text, format);
  if (!facts) return std::nullopt;
  return facts->command;
}

EntryEditResult edit_server_entry(std::optional<std::string_view> text, ConfigFormat format, std::string_view command) {
  // A missing file is edited as an empty one.
  auto edit = edited_text(text.value_or(""), format, command);
  if (!edit) return edit;
  if (auto ok = check_server_entry_edit(edit->text, format, true, edit->others); !ok)
    return std::unexpected(EntryEditError{EntryEditError::Kind::Worse, ok.error()});
  return edit;
}

EntryEditResult remove_server_entry(std::string_view text, ConfigFormat format) {
  auto edit = edited_text(text, format, std::nullopt);
  if (!edit) return edit;
  edit->existed = false;
  if (auto ok = check_server_entry_edit(edit->text, format, false, edit->others); !ok)
    return std::unexpected(EntryEditError{EntryEditError::Kind::Worse, ok.error()});
  return edit;
}

std::string server_entry_text(ConfigFormat format, std::string_view command) {
  auto edit = edit_server_entry(std::nullopt, format, command);
  return edit ? std::move(edit->text) : std::string();
}

}  // namespace wenlo::integrations
