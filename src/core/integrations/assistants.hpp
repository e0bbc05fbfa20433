// What the rest of the program calls to manage the assistants: writing the
// server entry and the habits, each client's status, the snippets for
// clients Wenlo does not know, where the server program is, and the
// start-up re-point of entries that name another copy.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/integrations/assistant_records.hpp"
#include "core/messages/command_error.hpp"

namespace wenlo::integrations {

enum class EntryChange : unsigned char { Connect, Disconnect };

std::expected<ClientChange, std::string> write_client_server_entry(const AssistantPlace& place, std::string_view id,
                                                                   std::string_view command, EntryChange change);
std::expected<ClientChange, std::string> write_client_habits(const AssistantPlace& place, std::string_view id,
                                                             std::span<const std::string> habits);

// `wenlo-mcp` beside the running program.
McpSetup mcp_server_entry(const AssistantPlace& place);

AiClient ai_client_status(const AssistantPlace& place, const AiClientSpec& client, std::string_view command);
std::vector<AiClient> ai_client_statuses(const AssistantPlace& place);

std::expected<ClientChange, CommandError> connect_ai_client(const AssistantPlace& place, std::string_view id);
std::expected<ClientChange, CommandError> disconnect_ai_client(const AssistantPlace& place, std::string_view id);
std::expected<ClientChange, CommandError> set_client_habits(const AssistantPlace& place, std::string_view id,
                                                            std::span<const std::string> habits);
McpSnippets mcp_install_snippets(const AssistantPlace& place);

// Whether this program was built as an installed copy.
bool is_installed_build();

// Points every client whose entry names another command at `command`;
// only for an installed build and when the server file is there.
std::vector<RepointedClient> repoint_connectors(const AssistantPlace& place, std::string_view command, bool installed);
std::vector<RepointedClient> repoint_client_entries(const AssistantPlace& place, std::span<const AiClient> clients,
                                                    std::string_view command);

// A path written so that a shell reads it back as one word, unchanged.
std::string shell_quoted(std::string_view path);

}  // namespace wenlo::integrations
