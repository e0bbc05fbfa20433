// The program's icon on its windows, from the embedded icon set.
#pragma once

#include <gtk/gtk.h>

namespace wenlo::app {

// Leaves the window as it is when the icon cannot be read.
void set_program_icon(GtkWindow* window);

}  // namespace wenlo::app
