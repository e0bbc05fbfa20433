// Where the X server puts the keyboard's focus, which GTK's own idea of it
// does not always follow.
#pragma once

#include <gtk/gtk.h>

namespace wenlo::sticky {

// GTK counts a window as having lost the focus while another client grabs
// the keyboard (the window manager moving a note, a global hot-key held
// down), though the X server still gives that window the focus and hands it
// back when the grab ends. True when the server's focus is in the window.
bool holds_input_focus(GtkWindow* window);

}  // namespace wenlo::sticky
