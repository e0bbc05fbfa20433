// Fresh client ids for documents.
#pragma once

#include <cstdint>

namespace wenlo::text {

// A random 32-bit client id, never 0: client 0 is kept for seeded text.
std::uint64_t new_client_id();

}  // namespace wenlo::text
