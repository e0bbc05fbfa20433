// One row per reading case: the input, what reading it as JSON text gives
// (the compact form written back, or "ERR " and the failure text), and
// what reading the same text parsed beforehand gives, where that differs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/json/read_helpers.hpp"

namespace wenlo::testing {

struct ReadCase {
  const char* input;
  const char* from_text;
  const char* from_value = nullptr;  // nullptr: the same as from_text
};

using Reading = std::string (*)(std::string_view);

template <std::size_t N>
void check_reads(const ReadCase (&cases)[N], Reading text, Reading value) {
  for (const auto& c : cases) {
    EXPECT_EQ(text(c.input), c.from_text) << "text: " << c.input;
    EXPECT_EQ(value(c.input), c.from_value ? c.from_value : c.from_text) << "value: " << c.input;
  }
}

template <class T, std::size_t N>
void check_reads(const ReadCase (&cases)[N]) {
  check_reads(cases, sample::via_text<T>, sample::via_value<T>);
}

}  // namespace wenlo::testing
