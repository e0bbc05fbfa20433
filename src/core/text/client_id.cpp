/*
 * Draws four bytes from the secure random source until they form a nonzero number, widened to 64
 * bits.
 */
#include "core/text/client_id.hpp"

#include <array>
#include <cstring>

#include "core/util/random.hpp"

namespace wenlo::text {

std::uint64_t new_client_id() {
  std::uint32_t id = 0;
  while (id == 0) {
    std::array<std::uint8_t, 4> bytes{};
    secure_random_bytes(bytes);
    std::memcpy(&id, bytes.data(), bytes.size());
  }
  return id;
}

}  // namespace wenlo::text
