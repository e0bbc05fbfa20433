// File reads and writes that cannot hang or tear: reads take regular files
// only (a FIFO would block, a device never end) and at most a cap; a write
// goes to a temporary file beside the target and is renamed over it, so a
// failure leaves the old file whole.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace wenlo {

// "<strerror> (os error <n>)".
std::string os_error_text(int error);

// The first `cap` bytes of a regular file (all of a shorter one); the
// system's words, or "not a regular file", when it cannot be read.
std::expected<std::string, std::string> read_regular_file_prefix(const std::string& path, std::size_t cap,
                                                                  bool follow_links = true);

// The whole of a regular file of at most `cap` bytes; a longer one fails
// with "the file is larger than <cap> bytes".
std::expected<std::string, std::string> read_regular_file(const std::string& path, std::size_t cap);

// Creates or replaces `path` with `bytes`. A replaced file keeps its
// permissions; a new one gets those the process's umask allows.
std::expected<void, std::string> write_file_atomically(const std::string& path, std::string_view bytes);

}  // namespace wenlo
