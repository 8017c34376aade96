#include "support/x11testclient.h"

#include <QMutexLocker>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace quorlin::test {

X11TestClient::X11TestClient()
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        ADD_FAILURE() << "no X server for the test client";
        return;
    }
    m_connection = connection;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

X11TestClient::~X11TestClient()
{
    if (m_thread.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const auto written = ::write(m_stopPipe[1], &stop, 1);
        m_thread.join();
    }
    for (int fd : m_stopPipe) {
        if (fd >= 0)
            ::close(fd);
    }
    if (m_connection)
        xcb_disconnect(m_connection);
}

quint32 X11TestClient::atom(const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr);
    const quint32 result = reply ? reply->atom : 0;
    std::free(reply);
    return result;
}

quint32 X11TestClient::createWindow(const WindowSpec &spec)
{
    const xcb_window_t window = xcb_generate_id(m_connection);
    const uint32_t mask = XCB_CW_EVENT_MASK;
    const uint32_t values[] = {XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, spec.frame.x(),
                      spec.frame.y(), spec.frame.width(), spec.frame.height(), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, mask, values);
    if (spec.netWmName) {
        const QByteArray bytes = spec.netWmName->toUtf8();
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"),
                            atom("UTF8_STRING"), 8, bytes.size(), bytes.constData());
    }
    if (spec.wmName) {
        const QByteArray bytes = spec.wmName->toLatin1();
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, bytes.size(), bytes.constData());
    }
    if (spec.wmClass) {
        const QByteArray bytes = QByteArray("test") + '\0' + spec.wmClass->toLocal8Bit() + '\0';
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                            XCB_ATOM_STRING, 8, bytes.size(), bytes.constData());
    }
    if (spec.pid) {
        const uint32_t pid = *spec.pid;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"),
                            XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    if (spec.mapped)
        xcb_map_window(m_connection, window);
    sync();
    return window;
}

void X11TestClient::setClientListStacking(const QList<quint32> &bottomFirst)
{
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root,
                        atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 32,
                        bottomFirst.size(), bottomFirst.constData());
    sync();
}

void X11TestClient::setActiveWindow(quint32 window)
{
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_ACTIVE_WINDOW"),
                        XCB_ATOM_WINDOW, 32, 1, &window);
    sync();
}

void X11TestClient::removeRootProperty(const char *name)
{
    xcb_delete_property(m_connection, m_root, atom(name));
    sync();
}

void X11TestClient::pressKey(quint32 keysym)
{
    fakeKey(XCB_KEY_PRESS, keysym);
}

void X11TestClient::releaseKey(quint32 keysym)
{
    fakeKey(XCB_KEY_RELEASE, keysym);
}

quint8 X11TestClient::keycode(quint32 keysym)
{
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(m_connection);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

void X11TestClient::fakeKey(quint8 type, quint32 keysym)
{
    if (const xcb_keycode_t code = keycode(keysym))
        xcb_test_fake_input(m_connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void X11TestClient::movePointer(const QPoint &global)
{
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root,
                        qint16(global.x()), qint16(global.y()), 0);
    sync();
}

void X11TestClient::pressButton(quint8 button)
{
    xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void X11TestClient::releaseButton(quint8 button)
{
    xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    sync();
}

bool X11TestClient::grabKey(quint16 modifiers, quint32 keysym)
{
    const xcb_keycode_t code = keycode(keysym);
    if (!code)
        return false;
    xcb_generic_error_t *error = xcb_request_check(
        m_connection, xcb_grab_key_checked(m_connection, 1, m_root, modifiers, code,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool refused = error != nullptr;
    std::free(error);
    return !refused;
}

void X11TestClient::ungrabKey(quint16 modifiers, quint32 keysym)
{
    if (const xcb_keycode_t code = keycode(keysym))
        xcb_ungrab_key(m_connection, code, m_root, modifiers);
    sync();
}

void X11TestClient::sync()
{
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

quint32 X11TestClient::selectionOwner(const char *selection)
{
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, atom(selection)), nullptr);
    const quint32 owner = reply ? reply->owner : 0;
    std::free(reply);
    return owner;
}

void X11TestClient::serve(const std::optional<QString> &primary,
                          const std::optional<Contents> &clipboard,
                          const std::optional<Contents> &copyResult)
{
    Q_ASSERT(!m_thread.joinable());
    {
        QMutexLocker locker(&m_mutex);
        if (primary)
            m_primary = Contents{{QStringLiteral("UTF8_STRING"), primary->toUtf8()}};
        m_clipboard = clipboard;
        m_copyResult = copyResult;
    }
    m_servingWindow = createWindow({QRect(0, 0, 200, 100), QStringLiteral("Editor"), {},
                                    QStringLiteral("TestEditor"), {}, true});
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_servingWindow,
                        XCB_CURRENT_TIME);
    setSelections(XCB_CURRENT_TIME);
    sync();
    if (::pipe(m_stopPipe) != 0)
        ADD_FAILURE() << "pipe failed";
    m_thread = std::thread([this] { run(); });
}

void X11TestClient::setSelections(quint32 time)
{
    QMutexLocker locker(&m_mutex);
    if (m_primary)
        xcb_set_selection_owner(m_connection, m_servingWindow, XCB_ATOM_PRIMARY, time);
    if (m_clipboard)
        xcb_set_selection_owner(m_connection, m_servingWindow, atom("CLIPBOARD"), time);
    xcb_flush(m_connection);
}

void X11TestClient::run()
{
    const xcb_keycode_t letterC = keycode(XK_c);

    pollfd fds[2] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0},
                     {m_stopPipe[0], POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST) {
                answer(event);
            } else if (type == XCB_KEY_PRESS) {
                auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
                if (key->detail == letterC && (key->state & XCB_MOD_MASK_CONTROL)) {
                    m_lastCopyState = key->state;
                    ++m_copies;
                    bool copies = false;
                    {
                        QMutexLocker locker(&m_mutex);
                        if (m_copyResult) {
                            m_clipboard = m_copyResult;
                            copies = true;
                        }
                    }
                    if (copies)
                        setSelections(key->time);
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(m_connection))
            return;
        ::poll(fds, 2, -1);
        if (fds[1].revents & POLLIN)
            return;
    }
}

void X11TestClient::answer(const void *rawRequest)
{
    const auto *request = static_cast<const xcb_selection_request_event_t *>(rawRequest);
    if (request->selection == XCB_ATOM_PRIMARY && m_ignoresPrimary)
        return;
    const xcb_atom_t property = request->property ? request->property : request->target;
    std::optional<Contents> contents;
    {
        QMutexLocker locker(&m_mutex);
        contents = request->selection == XCB_ATOM_PRIMARY ? m_primary : m_clipboard;
    }
    bool answered = false;
    if (contents) {
        if (request->target == atom("TARGETS")) {
            QList<xcb_atom_t> targets{atom("TARGETS")};
            for (auto it = contents->cbegin(); it != contents->cend(); ++it)
                targets.append(atom(it.key().toLatin1().constData()));
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                XCB_ATOM_ATOM, 32, targets.size(), targets.constData());
            answered = true;
        } else {
            for (auto it = contents->cbegin(); it != contents->cend(); ++it) {
                if (atom(it.key().toLatin1().constData()) != request->target)
                    continue;
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor,
                                    property, request->target, 8, it.value().size(),
                                    it.value().constData());
                answered = true;
            }
        }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = answered ? property : XCB_NONE;
    xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&notify));
    xcb_flush(m_connection);
}

} // namespace quorlin::test
