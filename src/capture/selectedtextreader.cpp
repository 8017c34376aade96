#include "capture/selectedtextreader.h"

#include "platform/threading.h"
#include "platform/x11desktop.h"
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

// One copy fallback in flight: counts the polls and notices the owner change. Lives as a child
// of the caller's context, so it ends with it.
class PendingCopy : public QObject {
public:
    PendingCopy(QObject *context, CapturedText known,
                std::function<void(std::optional<CapturedText>)> done)
        : QObject(context), m_known(std::move(known)), m_done(std::move(done))
    {
        m_saved = snapshot(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
        connect(&m_timer, &QTimer::timeout, this, &PendingCopy::poll);
    }

    void start(const platform::X11Desktop &desktop)
    {
        // Watching begins before the keystroke, so only the copy it causes counts.
        m_watch = platform::X11SelectionWatch::clipboard();
        if (!m_watch || !desktop.sendCopyKeystroke()) {
            finish(std::nullopt);
            return;
        }
        m_timer.start(SelectedTextReader::pollInterval);
    }

private:
    void poll()
    {
        m_waited += SelectedTextReader::pollInterval;
        if (m_watch->hasChanged()) {
            takeCopy();
        } else if (m_waited >= SelectedTextReader::waitLimit) {
            finish(std::nullopt); // nothing was copied, so there is nothing to restore
        }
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
        m_watch.reset();
        auto done = std::move(m_done);
        deleteLater();
        done(std::move(result));
    }

    CapturedText m_known;
    std::function<void(std::optional<CapturedText>)> m_done;
    std::unique_ptr<QMimeData> m_saved;
    QTimer m_timer;
    std::unique_ptr<platform::X11SelectionWatch> m_watch;
    int m_waited = 0;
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
    const QString primary = QGuiApplication::clipboard()->text(QClipboard::Selection);
    if (!primary.isEmpty()) {
        known.content = primary;
        done(known);
        return;
    }
    auto *pending = new PendingCopy(context, known, std::move(done));
    pending->start(*desktop);
}

} // namespace quorlin::capture
