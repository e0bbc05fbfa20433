// The desktop's file dialogs: GTK's native choosers (the portal's under a
// sandbox), opened on the main thread whichever thread asks; the answer
// comes back through the callback when the user closes the dialog.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "commands/file_dialogs.hpp"

namespace wenlo::app {

class GtkFileDialogs : public commands::FileDialogs {
 public:
  // `parent` names the window a dialog belongs to when it opens; by default
  // the program's active window, if any.
  explicit GtkFileDialogs(std::function<GtkWindow*()> parent = {});

  void open_file(std::optional<commands::FileFilter> filter, commands::DialogDone done) override;
  void save_file(std::string suggested_name, commands::DialogDone done) override;
  // The folder chooser of GTK.
  void pick_folder(commands::DialogDone done) override;

 private:
  std::function<GtkWindow*()> parent_;
};

// How a chooser's accepted file answers: its local path, or, for a file
// with none (a remote location of GVFS), its URI as a non-local choice.
commands::DialogAnswer answer_of_chosen_file(GFile* file);

}  // namespace wenlo::app
