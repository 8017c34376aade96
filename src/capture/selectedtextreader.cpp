#include "capture/selectedtextreader.h"

#include "platform/threading.h"
#include "platform/x11desktop.h"
#include "platform/x11selectionrequest.h"
#include "platform/x11selectionwatch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <memory>

namespace quorlin::capture {

namespace {

// Every format of the clipboard with readable data, copied so it survives the copy's ownership.
std::unique_ptr<QMimeData> snapshot(const QMimeData *source)
{
    auto copy = std::make_unique<QMimeData>();
    if (!source)
        return copy;
    for (const QString &format : source->formats()) {
        const QByteArray data = source->data(format);
        if (!data.isEmpty())
            copy->setData(format, data);
    }
    return copy;
}

// One read in flight: first the request for PRIMARY, then, when that gives no text, the copy
// fallback. Both phases poll on the same rhythm and give up after the same count, so a program
// that never answers cannot hold the read. Lives as a child of the caller's context, so it ends
// with it.
class PendingRead : public QObject {
public:
    PendingRead(QObject *context, platform::X11Desktop desktop, CapturedText known,
                std::function<void(std::optional<CapturedText>)> done)
        : QObject(context), m_desktop(desktop), m_known(std::move(known)), m_done(std::move(done))
    {
        connect(&m_timer, &QTimer::timeout, this, &PendingRead::poll);
    }

    void start()
    {
        m_primary = platform::X11SelectionRequest::primaryText();
        if (!m_primary || m_primary->poll()) {
            primaryAnswered();
            return;
        }
        m_timer.start(SelectedTextReader::pollInterval);
    }

private:
    void poll()
    {
        m_waited += SelectedTextReader::pollInterval;
        const bool givesUp = m_waited >= SelectedTextReader::waitLimit;
        if (m_primary) {
            if (m_primary->poll())
                primaryAnswered();
            else if (givesUp)
                startCopy(); // the owner of PRIMARY never answered: as if it held nothing
        } else if (m_watch->hasChanged()) {
            // Taking CLIPBOARD back before Qt has handled the copy's ownership would be ignored
            // by the server and leave the copied text on the clipboard; a Qt that never catches
            // up gets the same allowance again.
            m_afterCopy += SelectedTextReader::pollInterval;
            if (m_watch->qtHasCaughtUp() || m_afterCopy > SelectedTextReader::waitLimit)
                takeCopy();
        } else if (givesUp) {
            finish(std::nullopt); // nothing was copied, so there is nothing to restore
        }
    }

    void primaryAnswered()
    {
        const QString text = m_primary ? m_primary->text() : QString();
        if (!text.isEmpty()) {
            CapturedText result = m_known;
            result.content = text;
            finish(result);
            return;
        }
        startCopy();
    }

    void startCopy()
    {
        m_primary.reset();
        m_saved = snapshot(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
        // Watching begins before the keystroke, so only the copy it causes counts.
        m_watch = platform::X11SelectionWatch::clipboard();
        if (!m_watch || !m_desktop.sendCopyKeystroke()) {
            finish(std::nullopt);
            return;
        }
        m_waited = 0;
        m_afterCopy = 0;
        m_timer.start(SelectedTextReader::pollInterval);
    }

    void takeCopy()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        std::optional<CapturedText> result;
        const QMimeData *copied = clipboard->mimeData(QClipboard::Clipboard);
        if (copied && copied->hasText()) {
            result = m_known;
            result->content = copied->text();
        }
        if (m_saved->formats().isEmpty())
            clipboard->clear(QClipboard::Clipboard);
        else
            clipboard->setMimeData(m_saved.release(), QClipboard::Clipboard);
        finish(result);
    }

    void finish(std::optional<CapturedText> result)
    {
        m_timer.stop();
        m_primary.reset();
        m_watch.reset();
        auto done = std::move(m_done);
        deleteLater();
        done(std::move(result));
    }

    platform::X11Desktop m_desktop;
    CapturedText m_known;
    std::function<void(std::optional<CapturedText>)> m_done;
    std::unique_ptr<platform::X11SelectionRequest> m_primary; // while PRIMARY is asked
    std::unique_ptr<platform::X11SelectionWatch> m_watch;     // while the copy is awaited
    std::unique_ptr<QMimeData> m_saved;
    QTimer m_timer;
    int m_waited = 0;
    int m_afterCopy = 0; // waited since the copy arrived, for Qt to handle it
};

} // namespace

void SelectedTextReader::read(QObject *context,
                              std::function<void(std::optional<CapturedText>)> done)
{
    Q_ASSERT(isGuiThread());
    const std::optional<platform::X11Desktop> desktop = platform::X11Desktop::current();
    if (!desktop) {
        done(std::nullopt);
        return;
    }
    CapturedText known;
    if (const auto active = desktop->activeWindow()) {
        known.application = active->windowClass;
        known.windowTitle = active->title;
    }
    auto *pending = new PendingRead(context, *desktop, known, std::move(done));
    pending->start();
}

} // namespace quorlin::capture
