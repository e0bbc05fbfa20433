/*
 * Decodes the embedded PNG and sets it as a window's icon.
 */
#include "window/app_icon.hpp"

#include "web_assets/web_assets.hpp"

namespace wenlo::app {

void set_program_icon(GtkWindow* window) {
  const web::Asset* asset = web::find_asset("/icons/128x128.png");
  if (!asset) return;
  auto bytes = web::expand(*asset);
  if (!bytes) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return;
  bool wrote = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes->data()), bytes->size(), nullptr);
  // Closed even after a failed write, since a loader must be closed before its last reference
  // goes.
  bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  if (wrote && closed) {
    if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, icon);
  }
  // The loader owns the pixbuf, so it is released last.
  g_object_unref(loader);
}

}  // namespace wenlo::app
