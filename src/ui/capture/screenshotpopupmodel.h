#pragma once

#include "capture/capturedvalues.h"
#include "capture/fileimporter.h"
#include "platform/serialstore.h"
#include "services/usagestats.h"
#include "storage/sourcerepository.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quorlin::app {
class MemoSaves;
}
namespace quorlin::capture {
class DialogEscapeRelay;
}

namespace quorlin::ui::captureui {

// The rules of the screenshot popup, without its widgets: the context line and the size label,
// the optional note, the save that writes a screenshot row, the discard that deletes the file,
// and the preview read back from disk after the user edited the file elsewhere.
//
// States: editing → (닫기 or Escape) confirming discard → 버리기 (file removed, closed) or
// 계속 보기 (editing). editing → save → closed, or editing with saveError set on a failed
// write (never cleared while the popup lives; the next successful save closes it).
//
// A quit closes the popup without asking: the screenshot and its note go to the program's store
// (handOverAtQuit).
//
// GUI thread only (asserted); the row is written on a worker of the model's own, which goes on
// alone when the model goes (closing never waits for a write another program's lock holds up).
// dismiss runs at most once.
class ScreenshotPopupModel : public QObject {
    Q_OBJECT

public:
    struct Setup {
        quorlin::capture::CapturedScreenshot screenshot;
        QString filePath; // the screenshot's file: the data root joined with savedPath
        // Must outlive the model and its row write (platform::SerialStore::waitForDetached).
        storage::SourceRepository *repository = nullptr;
        quorlin::capture::WakeQueue wakeQueue;                 // empty: nothing is woken
        services::UsageRecorder recordUsage; // empty: nothing is counted
        quorlin::capture::DialogEscapeRelay *escape = nullptr; // each press asks for the discard confirmation
        // Deletes the capture's file (ScreenshotCapture::discard, which logs a failure).
        std::function<void(const quorlin::capture::CapturedScreenshot &)> discardFile;
        // Opens a file in its default program; empty: QDesktopServices.
        std::function<void(const QString &path)> openFile;
        std::function<void()> dismiss; // closes the popup
        // The program's store of typed texts, which takes the screenshot at the quit; must
        // outlive the model. Null: a quit leaves the file without its memo.
        app::MemoSaves *saves = nullptr;
    };

    static const QString saveFailedMessage; // "저장하지 못했어요. 다시 눌러 보세요."
    static const QString savedToast;        // "저장했어요 · 스크린샷"
    static const QString tip;               // the footer's hint while no save failed
    static const QString previewHelp;       // the preview's hover text
    static const QString discardMessage;    // "저장하지 않으면 영역을 다시 잡아 찍어야 해요."

    explicit ScreenshotPopupModel(Setup setup, QObject *parent = nullptr);
    ~ScreenshotPopupModel() override;

    // Application and window title joined by " · " (an empty application counts, an empty
    // title does not); "화면 캡처" when neither is there.
    static QString contextText(const quorlin::capture::CapturedScreenshot &screenshot);
    // The shown image's size as "1440 × 900".
    QString sizeText() const;
    // "이 스크린샷을 버릴까요?" for a blank note, else "스크린샷과 적은 메모를 버릴까요?".
    QString discardTitle() const;

    const quorlin::capture::CapturedScreenshot &screenshot() const { return m_setup.screenshot; }
    const QString &filePath() const { return m_setup.filePath; }
    // The image read back last, else the captured one.
    QImage image() const { return m_editedImage.isNull() ? m_setup.screenshot.image : m_editedImage; }
    const QString &userNote() const { return m_userNote; }
    void setUserNote(const QString &note) { m_userNote = note; }
    const std::optional<QString> &saveError() const { return m_saveError; }
    bool showsDiscardConfirm() const { return m_showsDiscardConfirm; }

    // Writes the screenshot row (the note as typed, none when empty) off the GUI thread; once it
    // is back, counts it, wakes the queue, posts "sourceSaved" and "captureSaved" and dismisses.
    // A failed write sets saveError, logs, and keeps the note and the file. A save asked while
    // one runs does nothing.
    void save();
    // A save's row write is under way.
    bool isSaving() const { return m_saving; }
    // "닫기" and every Escape: the confirmation comes up.
    void requestDiscard();
    // "버리기": removes the file (a failure is only logged) and dismisses; nothing while a save
    // runs, whose row refers to the file.
    void confirmDiscard();
    // "계속 보기".
    void cancelDiscard();
    // The quit closes the popup: unless it was discarded or saved, the screenshot with its note
    // goes to the store as a memo, under the id a save under way writes too, so it is one memo.
    // Once; nothing without a store.
    void handOverAtQuit();
    // Makes the file writable for its owner and opens it in its default program.
    void openImageFile() const;
    // Reads the file again; an unreadable file keeps what is shown. Returns whether the
    // image changed.
    bool reloadImage();

Q_SIGNALS:
    void imageChanged();
    void saveErrorChanged();
    void showsDiscardConfirmChanged();

private:
    void setShowsDiscardConfirm(bool shows);
    void dismiss();

    Setup m_setup;
    QString m_userNote;
    QImage m_editedImage;
    std::optional<QString> m_saveError;
    bool m_showsDiscardConfirm = false;
    bool m_dismissed = false;
    bool m_saving = false;
    // The memo's id, the same for every save and the quit's hand-over.
    const QString m_memoId;
    // Closed detached when the model goes: a row write asked still lands, and nothing comes back.
    platform::SerialStore m_storage;
};

} // namespace quorlin::ui::captureui
