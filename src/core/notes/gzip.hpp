// In-memory gzip decompression with a ceiling on the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace wenlo {

enum class GunzipFailure : std::uint8_t { Damaged, TooLarge };

// The data of the first gzip member of `data` (bytes after it are ignored).
// Damaged: not gzip, cut short, or failing its checks. TooLarge: the output
// would exceed `max_output` bytes; decompression stops there.
std::expected<std::string, GunzipFailure> gunzip(std::string_view data, std::size_t max_output);

}  // namespace wenlo
