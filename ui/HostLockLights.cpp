/*
 * Reads the lock indicators from the X server over Qt's own xcb connection and follows their
 * changes with a native event filter. watchX11() runs once, from the constructor: it looks for
 * XKB, finds the indicators by name, selects the state event, reads the present state and installs
 * the filter. Later events pass through nativeEventFilter() to take(), which emits changed() when
 * a lock differs. Without X11, XKB or a first state, connection_ stays null.
 */
#include "ui/HostLockLights.h"

#include <xcb/xcb.h>
// xkb.h names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace qm::ui {

namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they need free() and not
// delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// A state of 5 (binary 101) has indicators 0 and 2 lit. The range test covers -1 for a lock
// without an indicator, and a shift by 32 or more would be undefined.
bool lit(uint32_t state, int indicator) {
    return indicator >= 0 && indicator < 32 && (state & (uint32_t{1} << indicator)) != 0;
}

// The index of the core keyboard's indicator with that name, -1 for none.
int indicatorNamed(xcb_connection_t* c, const char* name) {
    // The 1 asks for an existing atom only, so a name unknown to the server gives XCB_ATOM_NONE
    // and is not created.
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return -1;
    }
    const Reply<xcb_xkb_get_named_indicator_reply_t> found(xcb_xkb_get_named_indicator_reply(
        c,
        xcb_xkb_get_named_indicator(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_LED_CLASS_DFLT_XI_CLASS,
                                    XCB_XKB_ID_DFLT_XI_ID, atom->atom),
        nullptr));
    return found && found->found ? found->ndx : -1;
}

}  // namespace

LockStates locksFromIndicatorState(uint32_t state, const LockIndicators& where) {
    return {lit(state, where.num), lit(state, where.caps), lit(state, where.scroll)};
}

HostLockLights::HostLockLights(QObject* parent) : QObject(parent) {
    watchX11();
}

HostLockLights::~HostLockLights() {
    // connection_ is set only when the filter was installed; the application may already be gone.
    if (connection_ != nullptr && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

void HostLockLights::watchX11() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
    if (c == nullptr) {
        return;
    }
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    if (xkb == nullptr || !xkb->present) {
        return;
    }
    const Reply<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    if (!use || !use->supported) {
        return;
    }
    // The names are the ones every XKB keymap gives its lock indicators.
    where_ = {indicatorNamed(c, "Num Lock"), indicatorNamed(c, "Caps Lock"),
              indicatorNamed(c, "Scroll Lock")};
    // Only this event's selection changes: Qt's own XKB events stay selected.
    xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_INDICATOR_STATE_NOTIFY, 0,
                          XCB_XKB_EVENT_TYPE_INDICATOR_STATE_NOTIFY, 0, 0, nullptr);
    // Read after the event is selected, so a change in between arrives as an event and is not
    // missed.
    const Reply<xcb_xkb_get_indicator_state_reply_t> now(xcb_xkb_get_indicator_state_reply(
        c, xcb_xkb_get_indicator_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    if (!now) {
        return;
    }
    connection_ = c;
    xkbFirstEvent_ = xkb->first_event;
    states_ = locksFromIndicatorState(now->state, where_);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool HostLockLights::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The mask drops the top bit, which marks events sent by another client. XKB reports its
    // various events under one code, first_event.
    if ((event->response_type & 0x7f) != xkbFirstEvent_) {
        return false;
    }
    // Every XKB event carries its own kind in the byte after the response type.
    const auto* indicators = reinterpret_cast<const xcb_xkb_indicator_state_notify_event_t*>(event);
    if (indicators->xkbType == XCB_XKB_INDICATOR_STATE_NOTIFY) {
        take(indicators->state);
    }
    // Qt still sees every event: its keyboard handling needs the others.
    return false;
}

void HostLockLights::take(uint32_t indicatorState) {
    const LockStates next = locksFromIndicatorState(indicatorState, where_);
    // Indicators other than the three locks can change too; they leave states_ equal and emit
    // nothing.
    if (next != states_) {
        states_ = next;
        emit changed(states_);
    }
}

}  // namespace qm::ui
