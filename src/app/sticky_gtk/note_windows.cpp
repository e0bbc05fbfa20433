/*
 * Opens, places, dismisses and closes the note windows that the host owns, and keeps a register of
 * which label shows which note. Opening may be asked from any thread: open_sticky_window passes
 * the work to the GTK thread, where open_here reuses the note's window or makes, places and
 * registers a new one. Closing hides the window, hands it to the host to end and drops its
 * register entry. The frames of visible notes steer the placement of new ones.
 */
#include "app/sticky_gtk/note_windows.hpp"

#include <chrono>
#include <memory>

#include "app/shell/gtk_thread.hpp"
#include "app/sticky_gtk/note_window.hpp"
#include "app/sticky_gtk/x_focus.hpp"
#include "core/log/log.hpp"
#include "core/util/random.hpp"

namespace wenlo::sticky {

namespace {

// How long a command waits for GTK's thread to open a window before it
// gives up (the program is ending, say).
constexpr auto kOpenPatience = std::chrono::seconds(30);

// Showing does not undo minimizing, so the window is deiconified as well, and presented last to
// raise it and ask for the focus.
void bring_back(GtkWindow* window) {
  gtk_window_deiconify(window);
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_present(window);
}

}  // namespace

std::expected<void, std::string> NoteWindows::open_sticky_window(const Sticky& sticky) {
  if (!host_) return std::unexpected("no window can be opened here");
  // The note is captured by copy: after a time-out the caller's object may be gone while the
  // queued work can still run.
  auto opened = app::call_on_gtk_thread<std::expected<void, std::string>>([this, sticky] { return open_here(sticky); },
                                                                          kOpenPatience);
  // The outer optional is empty only on a time-out; a failure of open_here itself comes back in
  // the inner result.
  if (!opened) return std::unexpected("the note's window did not open in time");
  return *opened;
}

// A time-out counts as no note showing.
bool NoteWindows::any_note_showing() {
  return app::call_on_gtk_thread<bool>([this] { return !visible_sticky_frames().empty(); }, kOpenPatience)
      .value_or(false);
}

std::expected<void, std::string> NoteWindows::open_here(const Sticky& sticky) {
  // A register entry whose window the host no longer finds does not count; opening then goes on to
  // make a new window.
  if (auto label = register_.label_for(sticky.id)) {
    if (GtkWindow* shown = host_->find_window(*label)) {
      bring_back(shown);
      host_->emit("sticky-attention");
      return {};
    }
  }
  // Labels are checked against the host and not the register, because a closed note leaves the
  // register at once while its hidden window may live on until the host ends it.
  std::string label = choose_label([this](std::string_view l) { return host_->find_window(l) != nullptr; },
                                   [] { return new_uuid_v4(); });
  std::string why;
  GtkWindow* window = host_->create_note_window(label, commands::sticky_page(sticky), why);
  if (!window) return std::unexpected(why.empty() ? "the note's window could not be made" : why);
  Rect area = monitor_work_area(window);
  Scale scale = scale_of(window);
  if (sticky.geometry) {
    // Saved geometry may come from another screen layout, so it is fitted to the work area of the
    // monitor the window is on now.
    Rect safe = clamp_to(*sticky.geometry, area, kClampMargin, scale.min_note_size());
    set_outer_size(window, safe.width, safe.height);
    set_outer_position(window, safe.x, safe.y);
  } else {
    // The new window is still hidden here, so its own frame is not among those the placement takes
    // into account.
    std::vector<Rect> frames = visible_sticky_frames();
    Rect size = outer_frame(window);
    Position at = place_sticky_window(area, size.width, size.height, frames, random_);
    set_outer_position(window, at.x, at.y);
  }
  // Registered only once the window exists, so a failed creation leaves no entry behind.
  register_.add(label, sticky.id);
  bring_back(window);
  return {};
}

std::vector<std::pair<std::string, GtkWindow*>> NoteWindows::note_windows() {
  std::vector<std::pair<std::string, GtkWindow*>> notes;
  if (!host_) return notes;
  for (auto& [label, window] : host_->windows())
    if (commands::is_sticky_label(label)) notes.emplace_back(label, window);
  return notes;
}

void NoteWindows::dismiss_stickies_if_unfocused() {
  // Without a host this list is empty, so neither loop below reaches host_. A single note that is
  // active, holds the X input focus or is being moved keeps them all up.
  auto notes = note_windows();
  for (auto& [label, window] : notes)
    if (gtk_window_is_active(window) || holds_input_focus(window) || host_->being_moved(label)) return;
  std::uint64_t told = 0;
  for (auto& [label, window] : notes) {
    if (!gtk_widget_get_visible(GTK_WIDGET(window))) continue;
    host_->emit("sticky-dismiss");
    ++told;
  }
  log::info(log::target::kCommands, "focus left the notes; asked them to stand down", {{"told", told}});
}

void NoteWindows::close_sticky_by_label(std::string_view label) {
  if (!commands::is_sticky_label(label)) return;
  if (host_) {
    if (GtkWindow* window = host_->find_window(label)) {
      // Hidden first, as retire expects a window that is already out of sight.
      gtk_widget_hide(GTK_WIDGET(window));
      host_->retire(label);
    }
  }
  // Done even when the window is already gone, so that a stale entry does not outlive it.
  register_.remove(label);
}

std::vector<StickyGeometry> NoteWindows::visible_sticky_frames() {
  std::vector<StickyGeometry> frames;
  for (auto& [label, window] : note_windows())
    if (gtk_widget_get_visible(GTK_WIDGET(window))) frames.push_back(outer_frame(window));
  return frames;
}

}  // namespace wenlo::sticky
