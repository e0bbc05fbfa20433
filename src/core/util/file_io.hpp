// File reads and writes that cannot hang or tear: reads take regular files
// only (a FIFO would block, a device never end) and at most a cap; a write
// goes to a temporary file beside the target and is renamed over it, so a
// failure leaves the old file whole.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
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

// The same for a file already open (with O_NONBLOCK, so that opening a FIFO
// did not block either).
std::expected<std::string, std::string> read_open_regular_file(int fd, std::size_t cap);

// Creates or replaces `path` with `bytes`, then syncs its folder. A link is
// followed and its target replaced; only a regular file or nothing may be
// there ("not a regular file" otherwise). A replaced file keeps its
// permissions; a new one gets those the process's umask allows.
std::expected<void, std::string> write_file_atomically(const std::string& path, std::string_view bytes);

// The file a path finally names: links followed (a relative one from its
// link's folder), also to a target that is not there.
std::filesystem::path final_link_target(const std::filesystem::path& path);

// Syncs a folder (the current one for an empty path), so that a rename in
// it survives a crash; failures are ignored.
void sync_folder(const std::filesystem::path& folder);

// The process's file mode creation mask, read without changing it.
mode_t process_umask();

}  // namespace wenlo
