#include "ui/capture/screenshotpopupmodel.h"

#include "app/memosaves.h"
#include "capture/dialogescaperelay.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/log.h"
#include "platform/threading.h"
#include "storage/databasequeue.h"
#include "storage/datalayout.h"
#include "storage/recordrow.h"

#include <QDesktopServices>
#include <QImageReader>
#include <QStringList>
#include <QUrl>
#include <QUuid>

namespace quorlin::ui::captureui {

using quorlin::capture::CapturedScreenshot;
using quorlin::capture::DialogEscapeRelay;

const QString ScreenshotPopupModel::saveFailedMessage =
    QStringLiteral("저장하지 못했어요. 다시 눌러 보세요.");
const QString ScreenshotPopupModel::savedToast = QStringLiteral("저장했어요 · 스크린샷");
const QString ScreenshotPopupModel::tip =
    QStringLiteral("그림을 누르면 기본 그림 프로그램에서 고칠 수 있어요.");
const QString ScreenshotPopupModel::previewHelp = QStringLiteral(
    "클릭하면 원본 파일이 편집 가능한 상태로 열려요. 고쳐서 저장하면 고친 그림으로 남아요.");
const QString ScreenshotPopupModel::discardMessage =
    QStringLiteral("저장하지 않으면 영역을 다시 잡아 찍어야 해요.");

ScreenshotPopupModel::ScreenshotPopupModel(Setup setup, QObject *parent)
    : QObject(parent), m_setup(std::move(setup)),
      m_memoId(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
{
    Q_ASSERT(isGuiThread());
    Q_ASSERT(m_setup.repository);
    // Every rise of the count asks; the popup never closes on Escape without the confirmation.
    if (m_setup.escape)
        connect(m_setup.escape, &DialogEscapeRelay::pressed, this, [this] { requestDiscard(); });
}

ScreenshotPopupModel::~ScreenshotPopupModel()
{
    // A row write under way lands on its own; the window never waits for it. The program waits
    // for it before the database closes.
    m_storage.close(platform::SerialStore::Close::detach);
}

QString ScreenshotPopupModel::contextText(const CapturedScreenshot &screenshot)
{
    QStringList parts;
    if (screenshot.application)
        parts.append(*screenshot.application);
    if (screenshot.windowTitle && !screenshot.windowTitle->isEmpty())
        parts.append(*screenshot.windowTitle);
    return parts.isEmpty() ? QStringLiteral("화면 캡처") : parts.join(QStringLiteral(" · "));
}

QString ScreenshotPopupModel::sizeText() const
{
    const QImage shown = image();
    // Logical size: a high-density capture reads as the points it covered.
    const QSizeF size = shown.deviceIndependentSize();
    return QStringLiteral("%1 × %2").arg(int(size.width())).arg(int(size.height()));
}

QString ScreenshotPopupModel::discardTitle() const
{
    return m_userNote.trimmed().isEmpty() ? QStringLiteral("이 스크린샷을 버릴까요?")
                                          : QStringLiteral("스크린샷과 적은 메모를 버릴까요?");
}

void ScreenshotPopupModel::save()
{
    Q_ASSERT(isGuiThread());
    if (m_dismissed || m_saving)
        return;
    storage::Source source;
    source.id = m_memoId;
    source.type = storage::SourceType::screenshot;
    source.screenshotPath = m_setup.screenshot.savedPath;
    if (!m_userNote.isEmpty())
        source.userNote = m_userNote;
    source.application = m_setup.screenshot.application;
    source.windowTitle = m_setup.screenshot.windowTitle;
    source.url = m_setup.screenshot.url;
    source.capturedAt = storage::recordrow::now();
    source.createdAt = storage::recordrow::now();

    m_saving = true;
    // The row is written off the GUI thread (behind another program's lock that takes seconds);
    // the notices, the wake and the close follow once it is back, so nothing reads the memo
    // before its row is there.
    m_storage.run(
        [source, queue = &m_setup.repository->dbQueue()] {
            const auto written = queue->write([&](storage::SqlConnection &db) { source.save(db); });
            if (!written)
                logInfo(QStringLiteral("Failed to save screenshot: ") + written.error().description());
            return bool(written);
        },
        [this, id = source.id](bool written) {
            m_saving = false;
            if (!written) {
                if (m_saveError != saveFailedMessage) {
                    m_saveError = saveFailedMessage;
                    Q_EMIT saveErrorChanged();
                }
                return;
            }
            if (m_setup.recordUsage)
                m_setup.recordUsage(services::UsageStats::Event::memoScreenshot);
            if (m_setup.wakeQueue)
                m_setup.wakeQueue();
            platform::EventBus &bus = platform::EventBus::instance();
            bus.post(events::sourceSaved, {{events::keys::id, id}});
            bus.post(events::captureSaved, {{events::keys::message, savedToast}});
            dismiss();
        });
}

void ScreenshotPopupModel::requestDiscard()
{
    setShowsDiscardConfirm(true);
}

void ScreenshotPopupModel::confirmDiscard()
{
    setShowsDiscardConfirm(false);
    // A save under way writes a row that refers to the file: the file stays, and the save's end
    // closes the popup.
    if (m_dismissed || m_saving)
        return;
    if (m_setup.discardFile)
        m_setup.discardFile(m_setup.screenshot);
    dismiss();
}

void ScreenshotPopupModel::cancelDiscard()
{
    setShowsDiscardConfirm(false);
}

void ScreenshotPopupModel::handOverAtQuit()
{
    Q_ASSERT(isGuiThread());
    if (m_dismissed || !m_setup.saves)
        return;
    // The store has it from here: the popup neither saves nor discards any more.
    m_dismissed = true;
    const CapturedScreenshot &shot = m_setup.screenshot;
    m_setup.saves->saveScreenshot(
        m_memoId, m_userNote, storage::recordrow::now(),
        {shot.savedPath, shot.application, shot.windowTitle, shot.url},
        [recordUsage = m_setup.recordUsage](const QString &) {
            if (recordUsage)
                recordUsage(services::UsageStats::Event::memoScreenshot);
            platform::EventBus::instance().post(events::captureSaved, {{events::keys::message, savedToast}});
        });
}

void ScreenshotPopupModel::openImageFile() const
{
    storage::DataLayout::clearQuarantine(m_setup.filePath);
    if (m_setup.openFile)
        m_setup.openFile(m_setup.filePath);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_setup.filePath));
}

bool ScreenshotPopupModel::reloadImage()
{
    QImageReader reader(m_setup.filePath);
    const QImage read = reader.read();
    if (read.isNull() || read == image())
        return false;
    m_editedImage = read;
    Q_EMIT imageChanged();
    return true;
}

void ScreenshotPopupModel::setShowsDiscardConfirm(bool shows)
{
    if (shows == m_showsDiscardConfirm)
        return;
    m_showsDiscardConfirm = shows;
    Q_EMIT showsDiscardConfirmChanged();
}

void ScreenshotPopupModel::dismiss()
{
    if (std::exchange(m_dismissed, true))
        return;
    if (m_setup.dismiss)
        m_setup.dismiss();
}

} // namespace quorlin::ui::captureui
