#pragma once
// A modal pop-up menu at the pointer: runs the main context until an item is
// chosen or the menu is dismissed, the way a tracked pop-up menu does.
#include <vector>

#include <gtk/gtk.h>

#include "framework/shell/CMenu.h"

namespace orv {

class CGtkPopupMenu {
public:
    // The chosen command, or 0 when the menu was dismissed or could not be
    // shown (no X11 display, pointer grabbed elsewhere, already open).
    static UINT Track(const std::vector<PopupMenuItem>& items);
    // The menu on screen while Track runs, else null (for tests).
    static GtkMenu* Current();

private:
    static void OnItemActivate(GtkMenuItem* item, void* result);
    static void OnDeactivate(GtkMenuShell* menu, void* loop);
};

} // namespace orv
