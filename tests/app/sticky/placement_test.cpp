// Keeping notes on screen and placing new ones clear of the others.
#include <gtest/gtest.h>

#include <vector>

#include "app/sticky_windows/placement.hpp"

namespace wenlo::sticky {
namespace {

bool same(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; }

std::string show(const Rect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" + std::to_string(r.height);
}

TEST(StickyClamp, KeepsANoteInsideItsArea) {
  struct Case {
    const char* name;
    Rect saved;
    Rect area;
    std::uint32_t minimum;
    Rect want;
  } cases[] = {
      {"too small, grown to the least size", {10, 10, 200, 200}, {0, 0, 1920, 1040}, 340, {18, 18, 340, 340}},
      {"off a monitor that is gone", {5000, 100, 400, 400}, {0, 0, 1920, 1080}, 340, {1920 - 18 - 400, 100, 400, 400}},
      {"an area narrower than a note", {700, 50, 400, 400}, {100, 0, 300, 1000}, 340, {118, 50, 340, 400}},
      {"larger than the area", {-50, -50, 5000, 5000}, {0, 0, 1920, 1080}, 340, {18, 18, 1884, 1044}},
      {"far off to the left, at scale 2", {-500, 10, 300, 200}, {0, 0, 3840, 2160}, 680, {18, 18, 680, 680}},
      {"a second monitor to the left", {-1000, 300, 500, 500}, {-1920, 0, 1920, 1080}, 340, {-1000, 300, 500, 500}},
  };
  for (const Case& c : cases) {
    Rect got = clamp_to(c.saved, c.area, kClampMargin, c.minimum);
    EXPECT_TRUE(same(got, c.want)) << c.name << ": " << show(got) << " wanted " << show(c.want);
  }
}

// Answers the given numbers in turn, then the last one again.
RandomSource numbers(std::vector<double> values) {
  auto at = std::make_shared<std::size_t>(0);
  return [values = std::move(values), at] { return values[std::min(values.size() - 1, (*at)++)]; };
}

TEST(StickyPlacement, TheFirstNoteTakesTheFirstCandidate) {
  Rect area{0, 0, 1920, 1080};
  // Room across 1920 − 420 − 72 = 1428, down 1080 − 420 − 72 = 588.
  EXPECT_EQ(place_sticky_window(area, 420, 420, {}, numbers({0.5, 0.25})), (Position{36 + 714, 36 + 147}));
  // Halves round away from zero (room across 1024 here, so 1.5 is exact).
  EXPECT_EQ(place_sticky_window({0, 0, 1516, 1080}, 420, 420, {}, numbers({1.5 / 1024, 0})), (Position{36 + 2, 36}));
}

TEST(StickyPlacement, NoRoomMeansTheCorner) {
  EXPECT_EQ(place_sticky_window({100, 50, 480, 2000}, 420, 420, {}, numbers({0.9})), (Position{136, 86}));
  EXPECT_EQ(place_sticky_window({2147483640, 0, 400, 400}, 420, 420, {}), (Position{2147483647, 36}));
}

TEST(StickyPlacement, ANewNoteKeeps28PixelsClearWhenItCan) {
  Rect area{0, 0, 1920, 1080};
  std::vector<Rect> shown{{36, 36, 420, 420}};
  // The first candidate sits on the shown note; the second is just clear of its margin.
  double clear_x = (36.0 + 420 + 28 - 36) / 1428;
  auto got = place_sticky_window(area, 420, 420, shown, numbers({0, 0, clear_x, 0}));
  EXPECT_EQ(got, (Position{36 + 448, 36}));
  // Every candidate overlaps: the least overlap wins, the earliest on a tie.
  auto best = place_sticky_window(area, 420, 420, shown, numbers({0, 0, 0.2, 0, 0.1, 0}));
  EXPECT_EQ(best, (Position{36 + 286, 36}));
}

TEST(StickyPlacement, TheThreadGeneratorStaysInItsRange) {
  for (int i = 0; i < 1000; ++i) {
    double r = thread_random();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
}

TEST(StickyScale, PhysicalAndLogicalPixelsMeetInOnePlace) {
  Scale one{1}, two{2};
  EXPECT_EQ(one.min_note_size(), 340u);
  EXPECT_EQ(two.min_note_size(), 680u);
  EXPECT_TRUE(same(two.to_physical(Rect{-10, 20, 420, 340}), Rect{-20, 40, 840, 680}));
  EXPECT_TRUE(same(two.to_logical(Rect{-21, 41, 841, 681}), Rect{-11, 20, 420, 340}));
  EXPECT_TRUE(same(one.to_logical(Rect{-21, 41, 841, 681}), Rect{-21, 41, 841, 681}));
}

}  // namespace
}  // namespace wenlo::sticky
