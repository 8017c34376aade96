#include "platform/x11selectionwatch.h"

#include "platform/x11atoms.h"
#include "platform/x11privateconnection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <optional>

namespace quorlin::platform {

namespace {

// X times are milliseconds that wrap after 2^32; later or equal within half the range.
bool notEarlier(quint32 time, quint32 than)
{
    return qint32(time - than) >= 0;
}

} // namespace

// The latest selection-change time among the events Qt's connection hands to its own handling,
// which sets Qt's notion of the current time from them right after the filters ran.
class X11SelectionWatch::QtSelectionTimes : public QAbstractNativeEventFilter {
public:
    explicit QtSelectionTimes(quint8 firstEvent) : m_firstEvent(firstEvent)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~QtSelectionTimes() override
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // Extension event numbers are the server's, the same on every connection.
        if ((event->response_type & 0x7f) == m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            const quint32 time = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event)->timestamp;
            if (!m_seen || notEarlier(time, *m_seen))
                m_seen = time;
        }
        return false;
    }

    std::optional<quint32> seen() const { return m_seen; }

private:
    quint8 m_firstEvent;
    std::optional<quint32> m_seen;
};

std::unique_ptr<X11SelectionWatch> X11SelectionWatch::clipboard()
{
    std::unique_ptr<X11PrivateConnection> privateConnection = X11PrivateConnection::open();
    if (!privateConnection)
        return nullptr;
    xcb_connection_t *connection = privateConnection->connection();
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return nullptr;
    // XFixes answers nothing before the client has told it which version it speaks.
    std::free(xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, 5, 0), nullptr));
    xcb_xfixes_select_selection_input(connection, privateConnection->window(),
                                      X11Atoms::intern(connection, "CLIPBOARD"),
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    // The reply proves the server has the subscription before any keystroke follows.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return std::unique_ptr<X11SelectionWatch>(
        new X11SelectionWatch(std::move(privateConnection), xfixes->first_event));
}

X11SelectionWatch::X11SelectionWatch(std::unique_ptr<X11PrivateConnection> connection,
                                     quint8 firstEvent)
    : m_connection(std::move(connection)), m_firstEvent(firstEvent),
      m_qtTimes(std::make_unique<QtSelectionTimes>(firstEvent))
{
}

X11SelectionWatch::~X11SelectionWatch() = default;

bool X11SelectionWatch::hasChanged()
{
    while (const auto event = own(xcb_poll_for_event(m_connection->connection()))) {
        if ((event->response_type & 0x7f) == m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            m_changed = true;
            m_changeTime = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event.get())->timestamp;
        }
    }
    return m_changed;
}

bool X11SelectionWatch::qtHasCaughtUp() const
{
    const std::optional<quint32> seen = m_qtTimes->seen();
    return m_changed && seen && notEarlier(*seen, m_changeTime);
}

} // namespace quorlin::platform
