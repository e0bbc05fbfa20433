// The rules a file kept beside a project or task meets, whether it is
// added here or arrives from elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"

namespace wenlo {

// The last segment of a path without direction marks, trimmed; empty when
// it breaks the name rule. "." and ".." name folders, never a saved file.
std::string attachment_name(std::string_view given);

// The type as given when it is one kept here, else "application/octet-stream".
std::string attachment_type(std::string_view mime);

// The decoded size, with the checks in the order the messages take: the
// text's length comes first, so a huge text is never decoded.
Result<std::size_t> checked_size(std::string_view data);

// What breaks the rules: a plain name, a known type, data that decodes to its size.
std::optional<std::string> attachment_problem(std::string_view name, std::string_view mime, std::int64_t size,
                                              std::string_view data);

}  // namespace wenlo
