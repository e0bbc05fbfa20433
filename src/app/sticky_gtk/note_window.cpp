/*
 * Sets up a note's GTK window and translates between GTK's logical pixels and the physical ones
 * used by the placement code. dress_note_window comes first, while the window is still unrealized;
 * the other functions then read or change its frame. Readings are scaled up on the way out, and
 * sizes and positions are scaled down on the way in. Scale factors are held at 1 or more.
 */
#include "app/sticky_gtk/note_window.hpp"

namespace wenlo::sticky {

namespace {

// A window that is not yet realized has no GdkWindow, so its monitor is looked up from the
// position GTK holds for it.
GdkMonitor* monitor_of(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk) return gdk_display_get_monitor_at_window(display, gdk);
  gint x = 0, y = 0;
  gtk_window_get_position(window, &x, &y);
  return gdk_display_get_monitor_at_point(display, x, y);
}

// Negative sizes become 0 before the cast; a width of -1 would otherwise turn into 4294967295.
Rect from_gdk(const GdkRectangle& r) {
  return {r.x, r.y, static_cast<std::uint32_t>(std::max(0, r.width)), static_cast<std::uint32_t>(std::max(0, r.height))};
}

}  // namespace

void dress_note_window(GtkWindow* window) {
  gtk_window_set_title(window, kNoteTitle);
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_stick(window);
  gtk_window_set_resizable(window, TRUE);
  gtk_window_set_default_size(window, kNoteSize, kNoteSize);
  GdkGeometry least{};
  least.min_width = static_cast<int>(kMinNoteSize);
  least.min_height = static_cast<int>(kMinNoteSize);
  // Only the minimum size is flagged as set, so GTK ignores the other fields of the geometry.
  gtk_window_set_geometry_hints(window, nullptr, &least, GDK_HINT_MIN_SIZE);
  // Transparent where the page paints nothing: an RGBA visual when the
  // screen has one (a compositor), and no background of GTK's own.
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  // A widget's visual can be changed only before it is realized, which is why dressing must come
  // before showing.
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window), rgba);
  gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
}

Scale scale_of(GtkWindow* window) { return Scale{std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window)))}; }

Rect monitor_work_area(GtkWindow* window) {
  GdkMonitor* monitor = monitor_of(window);
  if (!monitor) return {0, 0, 1920, 1080};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  // An empty area is treated like a missing monitor, so callers get a rectangle with room in it.
  // The fallback is returned as it stands, without scaling.
  if (area.width <= 0 || area.height <= 0) return {0, 0, 1920, 1080};
  return Scale{std::max(1, gdk_monitor_get_scale_factor(monitor))}.to_physical(from_gdk(area));
}

// Gives the monitor's whole area, including the space of panels that monitor_work_area leaves out.
std::optional<MonitorFrame> current_monitor(GtkWindow* window) {
  GdkMonitor* monitor = monitor_of(window);
  if (!monitor) return std::nullopt;
  GdkRectangle bounds{};
  gdk_monitor_get_geometry(monitor, &bounds);
  Scale scale{std::max(1, gdk_monitor_get_scale_factor(monitor))};
  return MonitorFrame{scale.to_physical(from_gdk(bounds)), scale.factor};
}

Rect outer_frame(GtkWindow* window) {
  Scale scale = scale_of(window);
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // Frame extents are read only from a visible window. For a hidden one GTK's own position and
  // size are used; before the first showing, that size is the one it would open with.
  if (gdk && gtk_widget_get_visible(GTK_WIDGET(window))) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    return scale.to_physical(from_gdk(frame));
  }
  gint x = 0, y = 0, w = kNoteSize, h = kNoteSize;
  gtk_window_get_position(window, &x, &y);
  gtk_window_get_size(window, &w, &h);
  return scale.to_physical(from_gdk(GdkRectangle{x, y, w, h}));
}

void set_outer_size(GtkWindow* window, std::uint32_t width, std::uint32_t height) {
  Scale scale = scale_of(window);
  // GTK accepts only sizes above zero, so a logical size of 0 is raised to 1.
  gtk_window_resize(window, static_cast<gint>(std::max(1u, scale.to_logical(width))),
                    static_cast<gint>(std::max(1u, scale.to_logical(height))));
}

void set_outer_position(GtkWindow* window, std::int32_t x, std::int32_t y) {
  Scale scale = scale_of(window);
  // Coordinates stay signed, so a negative one is passed on as such.
  gtk_window_move(window, scale.to_logical(x), scale.to_logical(y));
}

}  // namespace wenlo::sticky
