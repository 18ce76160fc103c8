/*
 * Lists the top-level windows and changes their stacking over the xcb connection that Qt already
 * holds. Enumeration first fetches the stacking order, then asks the server about each window in
 * turn, waiting for every reply. Windows can vanish between two requests, so a missing reply is
 * treated as absent data, not as an error. raise returns the window that was directly above, and
 * handing that value to restack puts the raised window back beneath it. Without an X11 connection
 * the public functions return an empty result or do nothing.
 */
#include "X11Windows.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// xcb allocates replies with malloc and leaves them to the caller, so they must be released with
// free, not delete.
struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The connection belongs to Qt and must not be closed here. It is null when there is no
// application object or Qt runs on another platform, such as Wayland.
xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t *c)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // The 1 means "only if it exists": a name nobody has interned yields XCB_ATOM_NONE instead of
    // a new atom, and property() then answers without asking the server.
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    if (name == XCB_ATOM_NONE)
        return {};
    // The length counts 32-bit units, so at most 4096 values or 16384 bytes of text come back and
    // the rest is cut off. The first 0 keeps the property from being deleted by the read.
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 4096), nullptr));
    // A property that is not set still produces a reply, with type None, so checking the pointer
    // alone would not be enough.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    return reply;
}

QList<quint32> cardinals(xcb_get_property_reply_t *reply)
{
    QList<quint32> result;
    if (!reply || reply->format != 32)
        return result;
    const auto *values = static_cast<const quint32 *>(xcb_get_property_value(reply));
    // xcb gives the length in bytes: 12 bytes are 3 values.
    const int count = xcb_get_property_value_length(reply) / 4;
    for (int i = 0; i < count; ++i)
        result.append(values[i]);
    return result;
}

struct Atoms
{
    // Each name costs a round trip to the server, so build this once per operation and pass it
    // down, not once per window.
    explicit Atoms(xcb_connection_t *c)
        : clientList(atom(c, "_NET_CLIENT_LIST"))
        , clientListStacking(atom(c, "_NET_CLIENT_LIST_STACKING"))
        , wmName(atom(c, "_NET_WM_NAME"))
        , utf8(atom(c, "UTF8_STRING"))
        , wmState(atom(c, "_NET_WM_STATE"))
        , hidden(atom(c, "_NET_WM_STATE_HIDDEN"))
        , icccmState(atom(c, "WM_STATE"))
        , frameExtents(atom(c, "_NET_FRAME_EXTENTS"))
        , windowType(atom(c, "_NET_WM_WINDOW_TYPE"))
        , desktopType(atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP"))
        , restackWindow(atom(c, "_NET_RESTACK_WINDOW"))
    {
    }
    xcb_atom_t clientList, clientListStacking, wmName, utf8, wmState, hidden, icccmState, frameExtents, windowType,
        desktopType, restackWindow;
};

// The windows bottom-most first, as X keeps stacking orders.
QList<quint32> bottomToTop(xcb_connection_t *c, xcb_window_t root, const Atoms &atoms)
{
    // A window manager keeps its own list of the program windows it manages (the children of
    // the root are then its frames); without one, the root's children are the windows.
    for (xcb_atom_t list : {atoms.clientListStacking, atoms.clientList}) {
        // The stacking list is tried first because _NET_CLIENT_LIST is ordered by age, not by
        // stacking. A list that exists is final even when empty; the window tree is used only if
        // neither property is set.
        const auto reply = property(c, root, list, XCB_ATOM_WINDOW);
        if (reply)
            return cardinals(reply.get());
    }
    QList<quint32> result;
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return result;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        result.append(children[i]);
    return result;
}

QString titleOf(xcb_connection_t *c, xcb_window_t window, const Atoms &atoms)
{
    // Property text is not null-terminated, so its length must be passed along. The same holds for
    // the older WM_NAME below, where anything not marked as UTF-8 is read as Latin-1.
    if (const auto reply = property(c, window, atoms.wmName, atoms.utf8))
        return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply.get())),
                                 xcb_get_property_value_length(reply.get()));
    if (const auto reply = property(c, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY)) {
        const auto *text = static_cast<const char *>(xcb_get_property_value(reply.get()));
        const int length = xcb_get_property_value_length(reply.get());
        return reply->type == atoms.utf8 ? QString::fromUtf8(text, length) : QString::fromLatin1(text, length);
    }
    return {};
}

bool minimised(xcb_connection_t *c, xcb_window_t window, const Atoms &atoms)
{
    if (const auto reply = property(c, window, atoms.wmState, XCB_ATOM_ATOM))
        if (cardinals(reply.get()).contains(atoms.hidden))
            return true;
    static constexpr quint32 IconicState = 3;
    // WM_STATE is both the name and the type of this property, and its first value is the state.
    // It is the fallback when the window manager has not set the hidden state above.
    if (const auto reply = property(c, window, atoms.icccmState, atoms.icccmState)) {
        const QList<quint32> state = cardinals(reply.get());
        return !state.isEmpty() && state.first() == IconicState;
    }
    return false;
}

TopLevelWindow describe(xcb_connection_t *c, xcb_window_t root, xcb_window_t window, const Atoms &atoms)
{
    TopLevelWindow result;
    result.id = window;
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    // The window's own geometry is relative to its parent, which may be a window manager's frame.
    // Translating its corner (0, 0) to the root gives the screen position in either case.
    const Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
    if (!attributes || !geometry || !origin)
        return result; // gone meanwhile: not visible
    // Viewable requires all ancestors to be mapped too, not just the window itself.
    result.visible = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    result.client = QSize(geometry->width, geometry->height);
    QRect area(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    // The window manager's frame around the client: left, right, top, bottom.
    if (const auto reply = property(c, window, atoms.frameExtents, XCB_ATOM_CARDINAL)) {
        const QList<quint32> frame = cardinals(reply.get());
        // The property's order is left, right, top, bottom, but adjust takes left, top, right,
        // bottom, hence the indices 0, 2, 1, 3. An 800x600 client at (100, 130) with extents 4, 4,
        // 26, 4 becomes 808x630 at (96, 104).
        if (frame.size() == 4)
            area.adjust(-int(frame[0]), -int(frame[2]), int(frame[1]), int(frame[3]));
    }
    result.area = area;
    result.minimised = minimised(c, window, atoms);
    if (const auto reply = property(c, window, atoms.windowType, XCB_ATOM_ATOM))
        result.desktop = cardinals(reply.get()).contains(atoms.desktopType);
    result.title = titleOf(c, window, atoms);
    return result;
}

} // namespace

bool X11Windows::available()
{
    return connection() != nullptr;
}

QList<TopLevelWindow> X11Windows::enumerate()
{
    QList<TopLevelWindow> result;
    xcb_connection_t *c = connection();
    if (!c)
        return result;
    const xcb_window_t root = rootOf(c);
    const Atoms atoms(c);
    const QList<quint32> stack = bottomToTop(c, root, atoms);
    // The stack is bottom-most first; walking it backwards gives the topmost-first order that
    // WindowList::capturable passes on.
    for (auto it = stack.crbegin(); it != stack.crend(); ++it)
        result.append(describe(c, root, *it, atoms));
    return result;
}

namespace {

// Stacks window relative to sibling (0: all other windows) with mode XCB_STACK_MODE_ABOVE or
// _BELOW. Without a window manager the request goes to the server directly; a window manager
// redirects it, and is also asked through _NET_RESTACK_WINDOW, which it honours from tools such
// as pagers even where it ignores a program's own stacking requests.
void stack(xcb_connection_t *c, xcb_window_t window, xcb_window_t sibling, quint32 mode)
{
    const xcb_window_t root = rootOf(c);
    const Atoms atoms(c);
    if (sibling) {
        // The values must follow the order of the mask bits, sibling before stack mode.
        const quint32 values[] = {sibling, mode};
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    } else {
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    }
    // A client list on the root window is taken as the sign that a window manager is running.
    if (property(c, root, atoms.clientList, XCB_ATOM_WINDOW) && atoms.restackWindow != XCB_ATOM_NONE) {
        static constexpr quint32 FromPager = 2;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atoms.restackWindow;
        message.data.data32[0] = FromPager;
        message.data.data32[1] = sibling;
        message.data.data32[2] = mode;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
    }
    // Requests are only buffered until flushed. No reply is awaited, so the new stacking may not
    // be in effect yet on return.
    xcb_flush(c);
}

} // namespace

quint64 X11Windows::raise(quint64 window)
{
    xcb_connection_t *c = connection();
    if (!c)
        return 0;
    // The order has to be read before the window is moved, or the former neighbour would be lost.
    // With the order A, B, C from the bottom, raising A returns B; raising C, or a window not in
    // the list, returns 0.
    const QList<quint32> order = bottomToTop(c, rootOf(c), Atoms(c));
    const qsizetype at = order.indexOf(quint32(window));
    const quint64 above = at >= 0 && at + 1 < order.size() ? order[at + 1] : 0;
    stack(c, xcb_window_t(window), XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE);
    return above;
}

void X11Windows::restack(quint64 window, quint64 sibling)
{
    xcb_connection_t *c = connection();
    // A sibling of 0 is raise's answer when nothing was above the window, so there is no position
    // to put back.
    if (!c || !sibling)
        return;
    stack(c, xcb_window_t(window), xcb_window_t(sibling), XCB_STACK_MODE_BELOW);
}
