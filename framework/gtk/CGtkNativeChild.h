#pragma once
// A GTK widget (a web view) shown inside a CWnd's area: the framework tells
// it where its child window is in its top-level, and it keeps the widget in
// that top-level's container at that place. Back-end code makes one per
// native widget and hands it to CWnd::SetNativeChild.
#include <gtk/gtk.h>

#include "framework/Platform.h"
#include "framework/core/Types.h"

namespace orv::gtk {

class CGtkNativeChild : public INativeChild {
public:
    // Takes a reference on the widget; drops it (and the widget from its
    // container) when deleted.
    explicit CGtkNativeChild(GtkWidget* widget);
    ~CGtkNativeChild() override;

    void Place(INativeWindow* topLevel, const RECT& rect, bool visible) override;
    // The widget, or the one it holds (a web view in its box), becomes its
    // top-level's focus widget.
    void TakeFocus() override;
    GtkWidget* Widget() const { return m_widget; }

private:
    GtkWidget* m_widget { nullptr };
    GtkWidget* m_container { nullptr };
};

// The GTK window of a top-level CWnd (or of a child's top-level); null if none.
GtkWindow* GetGtkWindow(HWND hwnd);
// The container (client coordinates) that holds that window's native children.
GtkFixed* GetChildContainer(HWND hwnd);
// Clips cr (the top-level's paint) to what the container's visible children
// leave uncovered: they paint their areas opaque themselves, on every frame a
// page draws. False when nothing is left to paint.
bool ClipOutNativeChildren(GtkWidget* container, cairo_t* cr);

} // namespace orv::gtk
