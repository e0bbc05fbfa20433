// Fractional position keys: text keys over 62 digits that sort byte-wise, so a
// row can be placed between two others without renumbering its neighbours.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/base/core_error.hpp"

namespace wenlo {

// A key strictly between `lower` and `upper` (either may be absent; both
// absent give "a0"). Fails with an Invalid error naming what is wrong.
Result<std::string> order_key_between(std::optional<std::string_view> lower, std::optional<std::string_view> upper);

// The steps order_key_between is made of; each fails with its own Invalid text.

// "0".."9" are 0..9, "A".."Z" 10..35, "a".."z" 36..61.
Result<int> order_key_digit(char c);
// The length, 2..27, of an integer part that begins with `head`.
Result<std::size_t> integer_part_length(char head);
Result<std::string_view> order_key_integer_part(std::string_view key);
Status validate_order_key(std::string_view key);
Status validate_integer_part(std::string_view integer_part);
// The next larger (smaller) integer part; none past the largest (smallest).
Result<std::optional<std::string>> increment_integer_part(std::string_view integer_part);
Result<std::optional<std::string>> decrement_integer_part(std::string_view integer_part);
// A fraction strictly between `a` and `b`, or after `a` when `b` is absent.
Result<std::string> midpoint_fraction(std::string_view a, std::optional<std::string_view> b);

}  // namespace wenlo
