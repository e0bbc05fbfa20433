/*
 * Shows GTK's native choosers for opening, saving and picking a folder, and turns the user's
 * response into a DialogAnswer. Each request goes to the GTK thread, where a chooser is built,
 * given its options and passed to show, which returns at once; the answer arrives later through
 * on_response. The reference taken when the chooser is created keeps it alive in between and is
 * given back in on_response. The queued work reads parent_, so the GtkFileDialogs must still exist
 * when it runs.
 */
#include "app/shell/file_dialogs_gtk.hpp"

#include <memory>

#include "app/shell/gtk_thread.hpp"

namespace wenlo::app {

namespace {

// GLib allocates the strings held here, so they must go back through g_free and not through
// delete.
template <class T>
struct GFreeDeleter {
  void operator()(T* p) const { g_free(p); }
};
using GText = std::unique_ptr<char, GFreeDeleter<char>>;

// The caller owns the returned list but not the windows in it, so only the list is freed. Null
// when no window of the program is active; the chooser then opens without a parent.
GtkWindow* active_window() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* w = windows; w && !found; w = w->next) {
    if (gtk_window_is_active(GTK_WINDOW(w->data))) found = GTK_WINDOW(w->data);
  }
  g_list_free(windows);
  return found;
}

// The callback rides with the dialog: answered on its response, dropped
// (an unanswered dialog) if the dialog goes away without one.
struct Waiting {
  commands::DialogDone done;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* waiting = static_cast<Waiting*>(data);
  commands::DialogDone done = std::move(waiting->done);
  if (response == GTK_RESPONSE_ACCEPT) {
    GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
    if (file) {
      auto answer = answer_of_chosen_file(file);
      g_object_unref(file);
      if (done) done(std::move(answer));
    }
    // Accepted with no file at all: left unanswered.
  } else if (done) {
    done(commands::DialogAnswer::cancelled());
  }
  // Gives back the reference from gtk_file_chooser_native_new. When the last one goes, the
  // signal's closure goes with it, and its notifier deletes the Waiting.
  g_object_unref(dialog);
}

void show(GtkFileChooserNative* chooser, commands::DialogDone done) {
  g_signal_connect_data(chooser, "response", G_CALLBACK(on_response), new Waiting{std::move(done)},
                        [](gpointer data, GClosure*) { delete static_cast<Waiting*>(data); }, GConnectFlags{});
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

GtkFileChooserNative* chooser(GtkWindow* parent, GtkFileChooserAction action) {
  return gtk_file_chooser_native_new(nullptr, parent, action, nullptr, nullptr);
}

}  // namespace

commands::DialogAnswer answer_of_chosen_file(GFile* file) {
  GText path(g_file_get_path(file));
  if (path) return commands::DialogAnswer::chosen(path.get());
  GText uri(g_file_get_uri(file));
  return commands::DialogAnswer::not_local(uri ? uri.get() : "");
}

GtkFileDialogs::GtkFileDialogs(std::function<GtkWindow*()> parent)
    : parent_(parent ? std::move(parent) : std::function<GtkWindow*()>(active_window)) {}

void GtkFileDialogs::open_file(std::optional<commands::FileFilter> filter, commands::DialogDone done) {
  run_on_gtk_thread([this, filter = std::move(filter), done = std::move(done)]() mutable {
    auto* dialog = chooser(parent_(), GTK_FILE_CHOOSER_ACTION_OPEN);
    if (filter) {
      GtkFileFilter* f = gtk_file_filter_new();
      gtk_file_filter_set_name(f, filter->name.c_str());
      for (const auto& extension : filter->extensions) {
        // Both letter cases: note files come from systems that ignore case.
        gtk_file_filter_add_pattern(f, ("*." + extension).c_str());
        // The extension "md" gives the patterns "*.md" and "*.MD"; a mixed spelling such as "Md"
        // on disk matches neither.
        std::string upper = extension;
        for (char& c : upper) c = static_cast<char>(g_ascii_toupper(c));
        gtk_file_filter_add_pattern(f, ("*." + upper).c_str());
      }
      // A new filter is a floating object, and the chooser takes it over here, so it needs no
      // unref.
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), f);
    }
    show(dialog, std::move(done));
  });
}

void GtkFileDialogs::save_file(std::string suggested_name, commands::DialogDone done) {
  run_on_gtk_thread([this, suggested_name = std::move(suggested_name), done = std::move(done)]() mutable {
    auto* dialog = chooser(parent_(), GTK_FILE_CHOOSER_ACTION_SAVE);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
    // Remote places stay choosable, so that choosing one can be answered
    // with a sentence rather than a chooser that silently refuses.
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), FALSE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), suggested_name.c_str());
    show(dialog, std::move(done));
  });
}

void GtkFileDialogs::pick_folder(commands::DialogDone done) {
  run_on_gtk_thread([this, done = std::move(done)]() mutable {
    show(chooser(parent_(), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER), std::move(done));
  });
}

}  // namespace wenlo::app
