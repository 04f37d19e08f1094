/*
 * Follows the window in front over one xcb connection. connect() opens it and init() checks for an
 * EWMH window manager and subscribes to property changes on the root window; after that the event
 * loop calls readEvents() when the descriptor turns readable. readEvents() boils the queued events
 * down to one question, reportActiveWindow() answers it and calls the handler if the window
 * differs from active_, and describeWindow() fetches the names and pid for it and for
 * openWindows().
 */
#include "autoswitch/X11ActiveWindow.h"

#include <cstdlib>
#include <cstring>

namespace qm::autoswitch {
namespace {

// WM_CLASS is two short names; anything longer is not a name.
constexpr uint32_t kWmClassLongs = 128;

}  // namespace

std::unique_ptr<X11ActiveWindow> X11ActiveWindow::connect(const std::string& display,
                                                          ActiveWindowHandler handler,
                                                          std::string* error) {
    // xcb_connect() returns an object even when it fails, so the error is asked for separately and
    // the failed connection still has to be disconnected.
    xcb_connection_t* connection =
        xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        if (error) {
            *error = "cannot connect to the X11 display" +
                     (display.empty() ? std::string() : " " + display);
        }
        return nullptr;
    }
    // From here the object owns the connection: when init() fails, the destructor closes it.
    std::unique_ptr<X11ActiveWindow> source(new X11ActiveWindow(connection, std::move(handler)));
    if (!source->init(error)) {
        return nullptr;
    }
    return source;
}

X11ActiveWindow::X11ActiveWindow(xcb_connection_t* connection, ActiveWindowHandler handler)
    : connection_(connection), handler_(std::move(handler)) {}

X11ActiveWindow::~X11ActiveWindow() {
    // The EWMH data is there to wipe only once init() has received the atoms.
    if (ewmhReady_) {
        xcb_ewmh_connection_wipe(&ewmh_);
    }
    xcb_disconnect(connection_);
}

bool X11ActiveWindow::init(std::string* error) {
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection_, &ewmh_);
    if (!xcb_ewmh_init_atoms_replies(&ewmh_, cookies, nullptr)) {
        if (error) {
            *error = "the X11 display does not answer";
        }
        return false;
    }
    ewmhReady_ = true;
    // The first screen's root, which is the same screen that the 0 in the EWMH requests below
    // names.
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;

    // Only a window manager that follows EWMH keeps _NET_ACTIVE_WINDOW.
    xcb_window_t check = XCB_WINDOW_NONE;
    if (!xcb_ewmh_get_supporting_wm_check_reply(
            &ewmh_, xcb_ewmh_get_supporting_wm_check(&ewmh_, root_), &check, nullptr)) {
        if (error) {
            *error = "the X11 window manager does not say which window is in front (no EWMH)";
        }
        return false;
    }
    // The subscription is in place before the first readEvents() asks for the active window, so a
    // change between the two still arrives as an event. The request is only buffered until the
    // flush.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    return true;
}

int X11ActiveWindow::eventFd() const {
    return xcb_get_file_descriptor(connection_);
}

bool X11ActiveWindow::connected() const {
    return xcb_connection_has_error(connection_) == 0;
}

void X11ActiveWindow::readEvents() {
    // Looking the new window up is a round trip, during which xcb may queue
    // further events without the socket turning readable again: drain until a
    // pass finds no change.
    for (;;) {
        // True on the first call only, so that the window already in front is reported without any
        // event.
        bool changed = initialPending_;
        initialPending_ = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The top bit marks an event sent by another client; 0x9C & 0x7F is 28,
            // PropertyNotify, just as a plain 28 is.
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (property->window == root_ && property->atom == ewmh_._NET_ACTIVE_WINDOW) {
                    changed = true;
                }
            }
            std::free(event);
        }
        // A burst of notifications is one change: only the window now in front counts.
        if (!changed) {
            return;
        }
        reportActiveWindow();
    }
}

void X11ActiveWindow::reportActiveWindow() {
    xcb_window_t window = XCB_WINDOW_NONE;
    if (!xcb_ewmh_get_active_window_reply(&ewmh_, xcb_ewmh_get_active_window(&ewmh_, 0), &window,
                                          nullptr)) {
        window = XCB_WINDOW_NONE;
    }
    // No window in front (the desktop itself) is not an application.
    if (window == active_ || window == XCB_WINDOW_NONE) {
        active_ = window;
        return;
    }
    active_ = window;
    if (handler_) {
        handler_(describeWindow(window));
    }
}

ActiveWindow X11ActiveWindow::describeWindow(xcb_window_t window) {
    ActiveWindow described;
    // Both requests go out before either reply is awaited, which costs one round trip instead of
    // two. If the window has gone by then, the replies fail and the names stay empty.
    xcb_get_property_cookie_t classCookie = xcb_get_property(
        connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, kWmClassLongs);
    xcb_get_property_cookie_t pidCookie = xcb_ewmh_get_wm_pid(&ewmh_, window);
    if (xcb_get_property_reply_t* reply =
            xcb_get_property_reply(connection_, classCookie, nullptr)) {
        const char* bytes = static_cast<const char*>(xcb_get_property_value(reply));
        const int length = xcb_get_property_value_length(reply);
        // "instance\0class\0"
        const std::string both(bytes, static_cast<size_t>(length > 0 ? length : 0));
        // "xterm\0XTerm\0" gives the instance "xterm" and the class "XTerm". Without a zero byte
        // the whole value is the instance and the class stays empty.
        const size_t split = both.find('\0');
        described.instance = both.substr(0, split);
        if (split != std::string::npos) {
            const std::string rest = both.substr(split + 1);
            described.windowClass = rest.substr(0, rest.find('\0'));
        }
        std::free(reply);
    }
    uint32_t pid = 0;
    if (xcb_ewmh_get_wm_pid_reply(&ewmh_, pidCookie, &pid, nullptr)) {
        described.pid = static_cast<pid_t>(pid);
    }
    return described;
}

std::vector<ActiveWindow> X11ActiveWindow::openWindows() {
    std::vector<ActiveWindow> windows;
    xcb_ewmh_get_windows_reply_t list{};
    if (xcb_ewmh_get_client_list_reply(&ewmh_, xcb_ewmh_get_client_list(&ewmh_, 0), &list,
                                       nullptr)) {
        // The windows are described before the wipe, because list.windows points into the reply
        // that the wipe frees.
        for (uint32_t i = 0; i < list.windows_len; ++i) {
            windows.push_back(describeWindow(list.windows[i]));
        }
        xcb_ewmh_get_windows_reply_wipe(&list);
    }
    return windows;
}

}  // namespace qm::autoswitch
