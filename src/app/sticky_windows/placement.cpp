/*
 * Fits note rectangles into a work area, picks spots for new ones and converts between logical and
 * physical pixels. Sums on coordinates are done in 64 bits and saturated on the way back, so
 * extreme stored values cannot wrap round. Placement draws random candidates and scores each by
 * how much it covers the frames already there.
 */
#include "app/sticky_windows/placement.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

namespace wenlo::sticky {

namespace {

constexpr std::int32_t kPlaceMargin = 36;
constexpr std::int32_t kClearance = 28;
constexpr int kCandidates = 48;
constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

std::int32_t saturate(std::int64_t v) { return static_cast<std::int32_t>(std::clamp(v, kI32Min, kI32Max)); }

// Rounded half away from zero, into the signed 32-bit range; not a number is 0.
std::int32_t rounded(double v) {
  if (std::isnan(v)) return 0;
  double r = std::round(v);
  // Checked before the cast, because converting an out-of-range double to an integer is undefined.
  if (r <= static_cast<double>(kI32Min)) return std::numeric_limits<std::int32_t>::min();
  if (r >= static_cast<double>(kI32Max)) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

// Length shared by two spans: 0–100 and 60–200 share 40, while spans that only touch share 0. Held
// to 32 bits so that the product of two lengths fits in 64.
std::int64_t overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
  std::int64_t d = saturate(std::min(a1, b1) - std::max(a0, b0));
  return d > 0 ? d : 0;
}

}  // namespace

Rect clamp_to(const Rect& g, const Rect& a, std::int32_t margin, std::uint32_t minimum) {
  std::int64_t twice = 2 * static_cast<std::int64_t>(margin);
  auto largest = [&](std::uint32_t extent) {
    std::int64_t room = static_cast<std::int64_t>(extent) - twice;
    // An area 300 wide with margin 18 leaves 264, but a minimum of 340 wins.
    return std::max<std::uint32_t>(room > 0 ? static_cast<std::uint32_t>(room) : 0, minimum);
  };
  Rect r;
  r.width = std::min(std::max(g.width, minimum), largest(a.width));
  r.height = std::min(std::max(g.height, minimum), largest(a.height));
  auto fit = [&](std::int32_t pos, std::int32_t start, std::uint32_t extent, std::uint32_t size) {
    std::int64_t lo = static_cast<std::int64_t>(start) + margin;
    // When the size exceeds the room, hi would fall below lo, which std::clamp does not allow;
    // raising it to lo pins the window to the near margin.
    std::int64_t hi = std::max(lo, static_cast<std::int64_t>(start) + extent - margin - size);
    return saturate(std::clamp<std::int64_t>(pos, lo, hi));
  };
  r.x = fit(g.x, a.x, a.width, r.width);
  r.y = fit(g.y, a.y, a.height, r.height);
  return r;
}

double thread_random() {
  thread_local std::uint64_t state = [] {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100 * 100;
    // A multiple of 100 plus 1 is odd, so the seed is never zero, a state xorshift could not
    // leave.
    return ticks >= 0 ? static_cast<std::uint64_t>(ticks) + 1 : 0x2545F4914F6CDD1DULL;
  }();
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  // The top 53 bits fill a double exactly, so the result stays below 1.
  return static_cast<double>(state >> 11) * 0x1.0p-53;
}

Position place_sticky_window(const Rect& a, std::uint32_t w, std::uint32_t h, std::span<const Rect> frames,
                             const RandomSource& random) {
  std::int64_t min_x = static_cast<std::int64_t>(a.x) + kPlaceMargin;
  std::int64_t min_y = static_cast<std::int64_t>(a.y) + kPlaceMargin;
  std::int64_t room_x = static_cast<std::int64_t>(a.width) - w - 2 * kPlaceMargin;
  std::int64_t room_y = static_cast<std::int64_t>(a.height) - h - 2 * kPlaceMargin;
  // No room to choose in: the window goes to the near corner, inside the margin.
  if (room_x <= 0 || room_y <= 0) return {saturate(min_x), saturate(min_y)};
  std::optional<Position> best;
  std::int64_t best_overlap = 0;
  for (int i = 0; i < kCandidates; ++i) {
    double rx = random();
    double ry = random();
    Position p{saturate(min_x + rounded(rx * static_cast<double>(room_x))),
               saturate(min_y + rounded(ry * static_cast<double>(room_y)))};
    if (frames.empty()) return p;
    std::int64_t total = 0;
    for (const Rect& f : frames) {
      std::int64_t left = static_cast<std::int64_t>(f.x) - kClearance;
      std::int64_t top = static_cast<std::int64_t>(f.y) - kClearance;
      // The frame grows by the clearance on both sides: x 100 and width 340 become 72 to 468. No
      // overlap with that means 28 pixels clear.
      std::int64_t right = left + f.width + 2 * kClearance;
      std::int64_t bottom = top + f.height + 2 * kClearance;
      total += overlap(p.x, static_cast<std::int64_t>(p.x) + w, left, right) *
               overlap(p.y, static_cast<std::int64_t>(p.y) + h, top, bottom);
    }
    if (total == 0) return p;
    // Strictly less, so the earliest of equal candidates stays.
    if (!best || total < best_overlap) {
      best = p;
      best_overlap = total;
    }
  }
  return *best;
}

std::int32_t Scale::to_logical(std::int32_t physical) const {
  std::int32_t q = physical / factor;
  // Division truncates towards zero, so negatives with a remainder step down: -5 at factor 2 gives
  // -3, not -2.
  return (physical % factor != 0 && physical < 0) ? q - 1 : q;
}

Rect Scale::to_physical(const Rect& r) const { return {to_physical(r.x), to_physical(r.y), to_physical(r.width), to_physical(r.height)}; }

Rect Scale::to_logical(const Rect& r) const { return {to_logical(r.x), to_logical(r.y), to_logical(r.width), to_logical(r.height)}; }

}  // namespace wenlo::sticky
