// The "wenlo" MCP server entry in an assistant's configuration, JSON
// (`mcpServers`) or TOML (`mcp_servers`): reading it, adding or replacing it,
// taking it out, and the check that an edit keeps every other server.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/integrations/client_table.hpp"

namespace wenlo::integrations {

struct EntryEdit {
  std::string text;
  std::vector<std::string> others;  // every entry but "wenlo", as they stood before
  bool existed = false;
};

struct EntryEditError {
  enum class Kind : unsigned char { Unreadable, Worse };
  Kind kind;
  std::string text;
};

using EntryEditResult = std::expected<EntryEdit, EntryEditError>;

// What one reading of a configuration tells: whether it can be edited, its
// entry names and the command of its "wenlo" entry.
struct ConfigFacts {
  std::optional<std::string> unreadable;  // why an edit would be refused
  std::vector<std::string> names;
  std::optional<std::string> command;
};

// One parse of the text; a blank text is an empty configuration.
ConfigFacts config_facts(std::string_view text, ConfigFormat format);

std::expected<std::vector<std::string>, std::string> server_entry_names(std::string_view text, ConfigFormat format);
std::optional<std::string> installed_server_command(std::string_view text, ConfigFormat format);

EntryEditResult edit_server_entry(std::optional<std::string_view> text, ConfigFormat format, std::string_view command);
EntryEditResult remove_server_entry(std::string_view text, ConfigFormat format);

// The configuration holding only the entry; empty when that edit fails.
std::string server_entry_text(ConfigFormat format, std::string_view command);

}  // namespace wenlo::integrations
