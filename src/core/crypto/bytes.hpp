// Text as the bytes a cipher or a key derivation reads.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace wenlo {

inline std::span<const std::uint8_t> text_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace wenlo
