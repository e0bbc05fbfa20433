// Where a note's window goes: kept inside its monitor's work area, and a new
// one placed clear of the notes already showing. All in physical pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "core/model/sticky.hpp"

namespace wenlo::sticky {

using Rect = StickyGeometry;

inline constexpr std::uint32_t kMinNoteSize = 340;  // logical pixels
inline constexpr std::int32_t kClampMargin = 18;

// The rectangle moved and resized to lie inside `area`, at least `minimum`
// on each side even where the area is smaller. `minimum` is in the
// rectangle's own (physical) pixels: 340 × the monitor's scale.
Rect clamp_to(const Rect& g, const Rect& area, std::int32_t margin, std::uint32_t minimum);

// A number in [0, 1) for each call.
using RandomSource = std::function<double()>;

// The per-thread xorshift generator, seeded from the clock on first use.
double thread_random();

// A position for a new window of `w` × `h` on `area`, at least 28 pixels
// clear of `frames` when it can be.
struct Position {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};
Position place_sticky_window(const Rect& area, std::uint32_t w, std::uint32_t h, std::span<const Rect> frames,
                             const RandomSource& random = thread_random);

// The one place where logical pixels (what GTK sizes windows in) and the
// physical ones (what notes store) meet.
struct Scale {
  int factor = 1;
  std::int32_t to_physical(std::int32_t logical) const { return logical * factor; }
  std::uint32_t to_physical(std::uint32_t logical) const { return logical * static_cast<std::uint32_t>(factor); }
  // Rounded down: a window never grows past what was stored.
  std::int32_t to_logical(std::int32_t physical) const;
  std::uint32_t to_logical(std::uint32_t physical) const { return physical / static_cast<std::uint32_t>(factor); }
  Rect to_physical(const Rect& logical) const;
  Rect to_logical(const Rect& physical) const;
  std::uint32_t min_note_size() const { return to_physical(kMinNoteSize); }
};

}  // namespace wenlo::sticky
