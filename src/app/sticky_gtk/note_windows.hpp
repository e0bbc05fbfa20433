// The program's note windows: opening one per note, placing it, telling the
// notes to stand down when the focus left them all, and taking one away.
// The program that owns the windows and their web views is the host.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/sticky_windows/labels.hpp"
#include "app/sticky_windows/placement.hpp"
#include "commands/sticky_windows.hpp"

namespace wenlo::sticky {

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // The window with the label, hidden ones included; null when none.
  virtual GtkWindow* find_window(std::string_view label) = 0;
  virtual std::vector<std::pair<std::string, GtkWindow*>> windows() = 0;
  // A new hidden window showing `page`, dressed as a note's; null with the
  // reason when it cannot be made.
  virtual GtkWindow* create_note_window(const std::string& label, const std::string& page, std::string& why) = 0;
  // Hands the event to every web view of the program.
  virtual void emit(std::string_view event) = 0;
  // The window was hidden for good: the host ends it once its page is quiet.
  virtual void retire(std::string_view label) = 0;
  // The window manager is moving the window at its page's request: the focus
  // it took meanwhile comes back when the move ends.
  virtual bool being_moved(std::string_view label) = 0;
};

class NoteWindows : public commands::StickyWindows {
 public:
  explicit NoteWindows(RandomSource random = thread_random) : random_(std::move(random)) {}
  // Set once, before the first call; not owned.
  void set_host(WindowHost* host) { host_ = host; }

  // From any thread: the window work is done on GTK's.
  std::expected<void, std::string> open_sticky_window(const Sticky& sticky) override;
  // These three on GTK's thread (synchronous commands).
  void dismiss_stickies_if_unfocused() override;
  void close_sticky_by_label(std::string_view label) override;
  std::vector<StickyGeometry> visible_sticky_frames() override;

  // From any thread.
  bool any_note_showing();
  std::optional<std::string> note_in(std::string_view label) const { return register_.note_in(label); }

  // The work of opening, on GTK's thread.
  std::expected<void, std::string> open_here(const Sticky& sticky);

 private:
  std::vector<std::pair<std::string, GtkWindow*>> note_windows();
  WindowHost* host_ = nullptr;
  Register register_;
  RandomSource random_;
};

}  // namespace wenlo::sticky
