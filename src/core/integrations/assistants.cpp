/*
 * Reports and changes how AI clients are set up to launch the Wenlo server. ai_client_status reads
 * a client's config and instructions files; connecting, disconnecting and setting habits hand over
 * to the writers and turn their error text into a CommandError. repoint_connectors checks that
 * repointing is allowed, takes a status of every client against the given command, and passes
 * these to repoint_client_entries, which rewrites the stale ones. File checks and reads here go
 * through place.files.
 */
#include "core/integrations/assistants.hpp"
#include <algorithm>

#include "core/integrations/server_entry.hpp"
#include "core/log/log.hpp"

namespace wenlo::integrations {

namespace {

std::expected<ClientChange, CommandError> as_command_answer(std::expected<ClientChange, std::string> change) {
  if (!change) return std::unexpected(CommandError{CommandErrorCode::Invalid, std::move(change.error())});
  return std::move(*change);
}

bool any_exists(const AssistantPlace& place, const AiClientSpec& client) {
  // Empty detect paths are skipped, since joining one to the home folder would test the home
  // folder itself. place.home must be set; the caller gets here only once client_config_path has
  // given a path.
  for (auto detect : client.detect_paths)
    if (!detect.empty() && place.files->exists(*place.home / detect)) return true;
  return false;
}

// Letters, digits and the punctuation a shell never reads specially.
bool shell_safe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("/._-+=:,@%").find(c) != std::string_view::npos;
}

}  // namespace

AiClient ai_client_status(const AssistantPlace& place, const AiClientSpec& client, std::string_view command) {
  AiClient out;
  out.id = client.id;
  out.name = client.name;
  out.restart = client.restart_hint;
  // The table's own path stands unless client_config_path finds the real one, so the answer names
  // a place even then.
  out.config_path = client.config_path;
  if (auto file = client_config_path(place, client)) {
    out.config_path = shown(*file);
    auto read = place.files->read(*file);
    if (read.unreadable()) out.unreadable = "Wenlo could not read this file.";
    if (read.text) {
      // One parse tells whether an edit would be refused and what the entry names.
      auto facts = config_facts(*read.text, client.format);
      out.unreadable = facts.unreadable;
      // An exact text comparison. An entry with another command is stale, not connected; a file
      // without an entry is neither.
      out.connected = facts.command == command;
      if (facts.command && *facts.command != command) out.stale_command = facts.command;
    }
    out.installed = any_exists(place, client);
  }
  if (auto instructions = instructions_file_path(place, client)) {
    out.instructions_path = shown(*instructions);
    auto read = place.files->read(*instructions);
    if (read.text)
      for (Habit h : habits_in_file(*read.text)) out.habits.emplace_back(habit_id(h));
  }
  return out;
}

std::vector<AiClient> ai_client_statuses(const AssistantPlace& place) {
  // Resolved once, so every client is compared with the same path.
  std::string command = mcp_server_entry(place).path;
  std::vector<AiClient> out;
  for (const auto& client : ai_client_table()) out.push_back(ai_client_status(place, client, command));
  return out;
}

std::expected<ClientChange, CommandError> connect_ai_client(const AssistantPlace& place, std::string_view id) {
  return as_command_answer(write_client_server_entry(place, id, mcp_server_entry(place).path, EntryChange::Connect));
}

std::expected<ClientChange, CommandError> disconnect_ai_client(const AssistantPlace& place, std::string_view id) {
  // Disconnecting names no command, so the path passed is empty.
  return as_command_answer(write_client_server_entry(place, id, {}, EntryChange::Disconnect));
}

std::expected<ClientChange, CommandError> set_client_habits(const AssistantPlace& place, std::string_view id,
                                                            std::span<const std::string> habits) {
  return as_command_answer(write_client_habits(place, id, habits));
}

std::string shell_quoted(std::string_view path) {
  if (!path.empty() && std::ranges::all_of(path, shell_safe)) return std::string(path);
  std::string out = "'";
  // A single quote cannot appear inside single quotes, so each one closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'. An empty path becomes ''.
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

McpSnippets mcp_install_snippets(const AssistantPlace& place) {
  std::string command = mcp_server_entry(place).path;
  return McpSnippets{command, server_entry_text(ConfigFormat::Json, command),
                     server_entry_text(ConfigFormat::Toml, command),
                     "claude mcp add wenlo -- " + shell_quoted(command)};
}

// Decided at compile time by whether WENLO_INSTALLED_BUILD is defined.
bool is_installed_build() {
#ifdef WENLO_INSTALLED_BUILD
  return true;
#else
  return false;
#endif
}

std::vector<RepointedClient> repoint_connectors(const AssistantPlace& place, std::string_view command, bool installed) {
  using namespace log;
  if (!installed) {
    std::string exe = place.exe ? shown(*place.exe) : std::string();
    info(target::kIntegrations, "not repointing connectors: not an installed build", {{"exe", exe}});
    return {};
  }
  // Checked before any config is touched, as otherwise working entries could be pointed at a
  // server that does not exist.
  if (!place.files->exists(std::filesystem::path(command))) {
    warn(target::kIntegrations, "not repointing connectors: no server at this path", {{"command", command}});
    return {};
  }
  std::vector<AiClient> clients;
  // Status is taken against the same command that will be written, so stale_command means an entry
  // that differs from it.
  for (const auto& client : ai_client_table()) clients.push_back(ai_client_status(place, client, command));
  return repoint_client_entries(place, clients, command);
}

std::vector<RepointedClient> repoint_client_entries(const AssistantPlace& place, std::span<const AiClient> clients,
                                                    std::string_view command) {
  using namespace log;
  std::vector<RepointedClient> out;
  for (const auto& client : clients) {
    // Only an entry that already names another command is rewritten; a client without one is not
    // connected by this. Files marked unreadable are left alone.
    if (!client.stale_command || client.unreadable) continue;
    auto change = write_client_server_entry(place, client.id, command, EntryChange::Connect);
    if (!change) {
      warn(target::kIntegrations, "could not repoint", {{"client", client.name}, {"error", change.error()}});
      // One client's failure is logged and the rest are still tried, so the result lists only
      // those actually changed.
      continue;
    }
    info(target::kIntegrations, "pointed at this Wenlo", {{"client", client.name}, {"was", *client.stale_command}});
    out.push_back({client.name, *client.stale_command, client.restart});
  }
  return out;
}

}  // namespace wenlo::integrations
