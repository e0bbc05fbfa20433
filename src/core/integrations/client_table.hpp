// The assistants Wenlo knows how to connect, and where their files are.
#pragma once

#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/integrations/assistant_place.hpp"

namespace wenlo::integrations {

enum class ConfigFormat : unsigned char { Json, Toml };

struct AiClientSpec {
  std::string_view id;
  std::string_view name;
  std::string_view config_path;  // relative to the home folder
  std::array<std::string_view, 2> detect_paths;
  std::string_view restart_hint;
  std::string_view instructions_file;  // empty: the client reads none
  ConfigFormat format;
};

// The four clients, in the order of every list of them.
std::span<const AiClientSpec> ai_client_table();

// The client with that id, or "Wenlo does not know how to connect to <id>.".
std::expected<const AiClientSpec*, std::string> find_ai_client(std::string_view id);

// The home folder joined with the client's config path; none without a home.
std::optional<std::filesystem::path> client_config_path(const AssistantPlace& place, const AiClientSpec& client);

// A path as the user sees it.
inline std::string shown(const std::filesystem::path& p) { return p.string(); }

}  // namespace wenlo::integrations
