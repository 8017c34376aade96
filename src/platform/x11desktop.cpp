#include "platform/x11desktop.h"

#include "platform/threading.h"
#include "platform/x11atoms.h"
#include "platform/x11privateconnection.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <memory>

namespace quorlin::platform {

namespace {

// A property request sent ahead of its reply, so that several travel in one round trip.
// Nothing is sent for a property the server could not intern.
struct PropertyRequest {
    std::optional<xcb_get_property_cookie_t> cookie;
    xcb_atom_t type = XCB_ATOM_NONE;
};

// type XCB_GET_PROPERTY_TYPE_ANY takes any type.
PropertyRequest requestProperty(xcb_connection_t *connection, xcb_window_t window,
                                xcb_atom_t property, xcb_atom_t type)
{
    if (property == XCB_ATOM_NONE)
        return {std::nullopt, type};
    // 1 MiB of 32-bit units: far beyond any title or client list.
    return {xcb_get_property(connection, 0, window, property, type, 0, 1 << 18), type};
}

// Waits for the reply: the property's bytes, or none when it is missing or of another type than
// requested. Call once per sent request, or its reply stays queued on the connection.
std::optional<QByteArray> readProperty(xcb_connection_t *connection,
                                       const PropertyRequest &request,
                                       xcb_atom_t *actualType = nullptr)
{
    if (!request.cookie)
        return std::nullopt;
    auto reply = own(xcb_get_property_reply(connection, *request.cookie, nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE
        || (request.type != XCB_GET_PROPERTY_TYPE_ANY && reply->type != request.type))
        return std::nullopt;
    if (actualType)
        *actualType = reply->type;
    const int length = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
}

std::optional<QList<quint32>> cardinalsOf(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return std::nullopt;
    QList<quint32> values;
    const auto *data = reinterpret_cast<const quint32 *>(bytes->constData());
    for (qsizetype i = 0; i < bytes->size() / qsizetype(sizeof(quint32)); ++i)
        values.append(data[i]);
    return values;
}

std::optional<QList<quint32>> readCardinals(xcb_connection_t *connection, xcb_window_t window,
                                            xcb_atom_t property, xcb_atom_t type)
{
    return cardinalsOf(
        readProperty(connection, requestProperty(connection, window, property, type)));
}

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

std::optional<X11Desktop> X11Desktop::current()
{
    xcb_connection_t *connection = qtConnection();
    if (!connection)
        return std::nullopt;
    const xcb_window_t root = rootWindow(connection);
    if (root == XCB_WINDOW_NONE)
        return std::nullopt;
    return X11Desktop(connection, root);
}

std::optional<QList<X11Window>> X11Desktop::clientWindowsTopFirst() const
{
    Q_ASSERT(isGuiThread());
    const X11Atoms atoms(m_connection);
    const std::optional<QList<quint32>> stacking =
        readCardinals(m_connection, m_root, atoms.netClientListStacking, XCB_ATOM_WINDOW);
    if (!stacking)
        return std::nullopt;
    QList<X11Window> windows;
    for (auto it = stacking->crbegin(); it != stacking->crend(); ++it) {
        if (std::optional<X11Window> window = describe(*it, atoms))
            windows.append(*window);
    }
    return windows;
}

std::optional<X11Window> X11Desktop::activeWindow() const
{
    Q_ASSERT(isGuiThread());
    const X11Atoms atoms(m_connection);
    const std::optional<QList<quint32>> active =
        readCardinals(m_connection, m_root, atoms.netActiveWindow, XCB_ATOM_WINDOW);
    if (!active || active->isEmpty() || active->first() == XCB_WINDOW_NONE)
        return std::nullopt;
    return describe(active->first(), atoms);
}

std::optional<X11Window> X11Desktop::describe(quint32 id, const X11Atoms &atoms) const
{
    // Every request goes out before any reply is awaited: one round trip per window. A window
    // gone meanwhile answers each with an error, which the reply calls drop.
    const auto attributesCookie = xcb_get_window_attributes(m_connection, id);
    const auto geometryCookie = xcb_get_geometry(m_connection, id);
    const auto translateCookie = xcb_translate_coordinates(m_connection, id, m_root, 0, 0);
    const PropertyRequest nameRequest =
        requestProperty(m_connection, id, atoms.netWmName, atoms.utf8String);
    // Asked for even when _NET_WM_NAME turns out present: waiting to know would cost a trip.
    const PropertyRequest legacyNameRequest =
        requestProperty(m_connection, id, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
    const PropertyRequest classRequest =
        requestProperty(m_connection, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const PropertyRequest pidRequest =
        requestProperty(m_connection, id, atoms.netWmPid, XCB_ATOM_CARDINAL);

    // Each reply is taken, used or not, so none stays queued on Qt's connection.
    auto attributes = own(xcb_get_window_attributes_reply(m_connection, attributesCookie, nullptr));
    auto geometry = own(xcb_get_geometry_reply(m_connection, geometryCookie, nullptr));
    auto translated = own(xcb_translate_coordinates_reply(m_connection, translateCookie, nullptr));
    const std::optional<QByteArray> name = readProperty(m_connection, nameRequest);
    xcb_atom_t legacyType = XCB_ATOM_NONE;
    const std::optional<QByteArray> legacyName =
        readProperty(m_connection, legacyNameRequest, &legacyType);
    const std::optional<QByteArray> wmClass = readProperty(m_connection, classRequest);
    const std::optional<QList<quint32>> pid = cardinalsOf(readProperty(m_connection, pidRequest));
    if (!attributes || !geometry || !translated)
        return std::nullopt;

    X11Window window;
    window.id = id;
    window.isViewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    window.frame = QRect(translated->dst_x, translated->dst_y, geometry->width, geometry->height);

    if (name)
        window.title = QString::fromUtf8(*name);
    else if (legacyName)
        // WM_NAME is Latin-1 by definition, but some programs write UTF-8 and say so.
        window.title = legacyType == atoms.utf8String ? QString::fromUtf8(*legacyName)
                                                      : QString::fromLatin1(*legacyName);

    // WM_CLASS holds two zero-terminated strings: the instance name, then the class name.
    if (wmClass) {
        const QList<QByteArray> parts = wmClass->split('\0');
        if (parts.size() >= 2)
            window.windowClass = nonEmpty(QString::fromLocal8Bit(parts.at(1)));
    }
    if (pid && !pid->isEmpty())
        window.pid = pid->first();
    return window;
}

bool X11Desktop::sendCopyKeystroke() const
{
    Q_ASSERT(isGuiThread());
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(m_connection, &xcb_test_id);
    if (!xtest || !xtest->present)
        return false;

    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(m_connection), &xcb_key_symbols_free);
    if (!symbols)
        return false;
    auto firstKeycode = [&](xcb_keysym_t symbol) -> xcb_keycode_t {
        const auto codes = own(xcb_key_symbols_get_keycode(symbols.get(), symbol));
        return codes ? codes.get()[0] : XCB_NO_SYMBOL;
    };
    const xcb_keycode_t control = firstKeycode(XK_Control_L);
    const xcb_keycode_t letterC = firstKeycode(XK_c);
    if (control == XCB_NO_SYMBOL || letterC == XCB_NO_SYMBOL)
        return false;

    auto fake = [&](uint8_t type, xcb_keycode_t key) {
        xcb_test_fake_input(m_connection, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };

    // Release every modifier key that is down: a shortcut fires while its Alt and Shift may
    // still be held, and Alt+Shift+Ctrl+C is not a copy in most programs.
    auto keymap = own(xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr));
    auto modifiers = own(xcb_get_modifier_mapping_reply(
        m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (keymap && modifiers) {
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const int count = xcb_get_modifier_mapping_keycodes_length(modifiers.get());
        QList<xcb_keycode_t> released;
        for (int i = 0; i < count; ++i) {
            const xcb_keycode_t code = codes[i];
            const bool isDown = code != 0 && (keymap->keys[code / 8] & (1 << (code % 8)));
            if (isDown && !released.contains(code)) {
                fake(XCB_KEY_RELEASE, code);
                released.append(code);
            }
        }
    }

    fake(XCB_KEY_PRESS, control);
    fake(XCB_KEY_PRESS, letterC);
    fake(XCB_KEY_RELEASE, letterC);
    fake(XCB_KEY_RELEASE, control);
    xcb_flush(m_connection);
    return true;
}

} // namespace quorlin::platform
