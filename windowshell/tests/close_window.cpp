// Test helper: asks the top-level X window with the given title to close, as a window manager's
// close button would (WM_DELETE_WINDOW).   close_window "Tavrin AI"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <iostream>
#include <string>

namespace {

// Compares the raw bytes of the window's name with the title, exactly and with case. The length
// comes from nitems, and the property's memory belongs to the caller, hence the XFree.
bool has_title(Display* display, Window window, const std::string& title) {
    XTextProperty property;
    if (!XGetWMName(display, window, &property) || !property.value) return false;
    const bool same = std::string(reinterpret_cast<char*>(property.value), property.nitems) == title;
    XFree(property.value);
    return same;
}

// Searches depth first, testing a child before its descendants, and returns 0 when nothing
// matches. It descends because a window manager may put a client's window inside a frame window of
// its own. The root passed in is not tested itself.
Window find(Display* display, Window root, const std::string& title) {
    Window parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        if (has_title(display, children[i], title)) found = children[i];
        else found = find(display, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

// Exits with 2 for wrong usage, 1 when the display or window is not found, and 0 once the request
// is sent, which does not mean the window has closed.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: close_window TITLE\n";
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::cerr << "close_window: no display\n";
        return 1;
    }
    const Window window = find(display, DefaultRootWindow(display), argv[1]);
    if (!window) {
        std::cerr << "close_window: no window titled " << argv[1] << "\n";
        return 1;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return 0;
}
