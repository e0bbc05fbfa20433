// Bytes and identifiers from the operating system's secure random source.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wenlo {

void secure_random_bytes(std::span<std::uint8_t> out);

// A random (version 4, RFC 4122 variant) UUID in lower-case hyphenated text.
std::string new_uuid_v4();

// A UUID (version 8, RFC 9562) drawn from a hash of `name`: every device that
// names the same thing gets the same id.
std::string name_uuid(std::string_view name);

}  // namespace wenlo
