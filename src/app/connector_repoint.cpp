/*
 * Derives the server's path from the given place, has the assistants' entries pointed at it and
 * turns a non-empty list of changes into JSON text.
 */
#include "app/connector_repoint.hpp"

#include "core/integrations/assistants.hpp"
#include "core/json/text.hpp"

namespace wenlo::app {

std::optional<std::string> repoint_connectors_task(const integrations::AssistantPlace& place, bool installed) {
  if (!place.exe) return std::nullopt;
  auto command = integrations::mcp_server_entry(place).path;
  auto changed = integrations::repoint_connectors(place, command, installed);
  if (changed.empty()) return std::nullopt;
  return json::to_text(changed);
}

}  // namespace wenlo::app
