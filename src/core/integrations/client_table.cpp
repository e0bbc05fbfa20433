/*
 * Holds the fixed table of clients and the lookups on it: find_ai_client turns an id into a row,
 * and client_config_path joins that row's path to the home folder.
 */
#include "core/integrations/client_table.hpp"

namespace wenlo::integrations {

namespace {

constexpr AiClientSpec kAiClients[] = {
    {"claude-desktop", "Claude Desktop", ".config/Claude/claude_desktop_config.json", {".config/Claude", ""},
     "Quit Claude Desktop completely and open it again.", "", ConfigFormat::Json},
    {"claude-code", "Claude Code", ".claude.json", {".claude", ".claude.json"}, "Start a new Claude Code session.",
     ".claude/CLAUDE.md", ConfigFormat::Json},
    {"codex", "Codex", ".codex/config.toml", {".codex", ""}, "Start a new Codex session.", ".codex/AGENTS.md",
     ConfigFormat::Toml},
    {"gemini-cli", "Gemini CLI", ".gemini/settings.json", {".gemini", ""}, "Start a new Gemini session.",
     ".gemini/GEMINI.md", ConfigFormat::Json},
};

}  // namespace

std::span<const AiClientSpec> ai_client_table() { return kAiClients; }

std::expected<const AiClientSpec*, std::string> find_ai_client(std::string_view id) {
  for (const auto& client : kAiClients) {
    // Points into the static table, so the caller may keep it for the life of the program and must
    // not free it. Ids are compared exactly, including case.
    if (client.id == id) return &client;
  }
  return std::unexpected("Wenlo does not know how to connect to " + std::string(id) + ".");
}

// No home gives none rather than a relative path, which would depend on the working folder.
std::optional<std::filesystem::path> client_config_path(const AssistantPlace& place, const AiClientSpec& client) {
  if (!place.home) return std::nullopt;
  return *place.home / client.config_path;
}

}  // namespace wenlo::integrations
