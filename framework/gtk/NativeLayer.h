#pragma once
// How native widgets (the web view) get into a GTK top-level window.
//
// A top-level that can show native children keeps a GtkFixed laid over its
// drawn content, covering its client area, and names it on the GtkWindow with
// g_object_set_data(G_OBJECT(window), kNativeLayerKey, fixed).
// INativeWindow::NativeHandle() gives that GtkWindow. The child is put at its
// rectangle in client coordinates of the top-level.
#include <memory>

#include <gtk/gtk.h>

#include "framework/Platform.h"

namespace orv {

inline constexpr const char* kNativeLayerKey = "orvessa-native-layer";

// Keeps widget at the place the framework gives (moving it between
// top-levels as asked). Holds a reference on the widget.
std::unique_ptr<INativeChild> CreateGtkNativeChild(GtkWidget* widget);

} // namespace orv
