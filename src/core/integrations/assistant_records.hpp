// What the assistant operations answer: the records of the command layer's
// answers, named here for the integrations.
#pragma once

#include "core/integrations/managed_block.hpp"
#include "core/messages/results_tools.hpp"

namespace wenlo::integrations {

using wenlo::AiClient;
using wenlo::ClientChange;
using wenlo::McpSetup;
using wenlo::McpSnippets;
using wenlo::RepointedClient;

}  // namespace wenlo::integrations
