/* Asks the X server what the test desktops cannot tell from the shell.
 *
 *   orvessa_xprobe composited   exit 0 when a compositing manager runs
 *                               (it owns the screen's _NET_WM_CM_Sn selection)
 */
#include <stdio.h>
#include <string.h>
#include <X11/Xlib.h>

int main(int argc, char** argv)
{
    if (argc != 2 || strcmp(argv[1], "composited") != 0) {
        fprintf(stderr, "usage: %s composited\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) return 1;
    char name[32];
    snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(display));
    Window owner = XGetSelectionOwner(display, XInternAtom(display, name, False));
    XCloseDisplay(display);
    return owner != None ? 0 : 1;
}
