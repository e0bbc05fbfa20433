// One row per reading case: the input, what reading it as JSON text gives
// (the compact form written back, or "ERR " and the failure text), and what
// reading the same text parsed beforehand gives where that differs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/json/read_helpers.hpp"

namespace wenlo::testing {

struct ReadCase {
  std::string input;
  std::string from_text;
  std::string from_value = {};  // empty: the same as from_text
};

template <class T, std::size_t N>
void check_reads(const ReadCase (&cases)[N]) {
  for (const auto& c : cases) {
    EXPECT_EQ(sample::via_text<T>(c.input), c.from_text) << "text: " << c.input;
    EXPECT_EQ(sample::via_value<T>(c.input), c.from_value.empty() ? c.from_text : c.from_value) << "value: " << c.input;
  }
}

}  // namespace wenlo::testing
