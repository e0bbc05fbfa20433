// A note's GTK window (GTK 3 on X11): frameless, transparent, above other
// windows, on every desktop, out of the taskbar. Frames here are physical
// pixels; GTK's own are logical, and `Scale` turns one into the other.
#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "app/sticky_windows/placement.hpp"

namespace wenlo::sticky {

inline constexpr const char* kNoteTitle = "Wenlo Sticky";
inline constexpr int kNoteSize = 420;  // logical pixels

// Dresses a new, not yet shown window as a note's.
void dress_note_window(GtkWindow* window);

Scale scale_of(GtkWindow* window);

// The work area of the window's monitor; 0, 0, 1920, 1080 when it cannot be read.
Rect monitor_work_area(GtkWindow* window);

struct MonitorFrame {
  Rect bounds;
  int scale = 1;
};
std::optional<MonitorFrame> current_monitor(GtkWindow* window);

// The outer position and size, frame included.
Rect outer_frame(GtkWindow* window);
void set_outer_size(GtkWindow* window, std::uint32_t width, std::uint32_t height);
void set_outer_position(GtkWindow* window, std::int32_t x, std::int32_t y);

}  // namespace wenlo::sticky
