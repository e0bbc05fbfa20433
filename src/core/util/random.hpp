// Bytes and identifiers from the operating system's secure random source.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace wenlo {

void secure_random_bytes(std::span<std::uint8_t> out);

// A random (version 4, RFC 4122 variant) UUID in lower-case hyphenated text.
std::string new_uuid_v4();

}  // namespace wenlo
