// Walking and building UTF-8 text one Unicode scalar value at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wenlo {

// The scalar value starting at byte `pos` of `text`, and `pos` moved past it.
// A malformed sequence reads as U+FFFD and is skipped by its maximal ill-formed
// part, so every walk ends and never reads out of bounds.
char32_t next_code_point(std::string_view text, std::size_t& pos);

// The scalar value ending just before byte `pos`, and `pos` moved before it.
char32_t previous_code_point(std::string_view text, std::size_t& pos);

void append_utf8(std::string& out, char32_t c);

bool is_valid_utf8(std::string_view text);

// Number of scalar values (malformed parts count one each).
std::size_t code_point_count(std::string_view text);

// The first `count` scalar values of `text` (all of it when shorter).
std::string_view code_point_prefix(std::string_view text, std::size_t count);

}  // namespace wenlo
