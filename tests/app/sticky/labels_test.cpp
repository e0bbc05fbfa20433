// Labels of notes' windows and the register of which shows which note.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/sticky_windows/labels.hpp"

namespace wenlo::sticky {
namespace {

// The id source is fixed, so the fallback label can be foretold. The set's std::less<> lets
// contains take the string_view without building a string.
std::string label_with(const std::set<std::string, std::less<>>& taken) {
  return choose_label([&](std::string_view l) { return taken.contains(l); },
                      [] { return std::string("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"); });
}

TEST(StickyLabels, TheFirstFreeLabelThenEightHexDigits) {
  std::set<std::string, std::less<>> taken;
  EXPECT_EQ(label_with(taken), "sticky");
  taken.insert("sticky");
  EXPECT_EQ(label_with(taken), "sticky-2");
  taken.insert("sticky-3");
  // The lowest free number wins: with 3 taken and 2 free, the answer is 2 and not 4.
  EXPECT_EQ(label_with(taken), "sticky-2");
  for (int n = 2; n <= 998; ++n) taken.insert("sticky-" + std::to_string(n));
  // Numbers 2 to 998 are gone, so 999 is the last one tried before the fallback.
  EXPECT_EQ(label_with(taken), "sticky-999");
  taken.insert("sticky-999");
  // The fallback takes the first eight characters of the id, up to its first dash.
  EXPECT_EQ(label_with(taken), "sticky-0a1b2c3d");
}

TEST(StickyRegister, OneEntryPerLabel) {
  Register r;
  EXPECT_FALSE(r.label_for("n1"));
  r.add("sticky", "n1");
  r.add("sticky-2", "n2");
  EXPECT_EQ(r.label_for("n1"), "sticky");
  r.add("sticky", "n3");  // a label's later note replaces its earlier one
  EXPECT_FALSE(r.label_for("n1"));
  EXPECT_EQ(r.label_for("n3"), "sticky");
  r.remove("sticky");
  // Removing a label that was not added does nothing, and n2 below keeps its entry.
  r.remove("nothing");
  EXPECT_FALSE(r.label_for("n3"));
  EXPECT_EQ(r.label_for("n2"), "sticky-2");
}

}  // namespace
}  // namespace wenlo::sticky
