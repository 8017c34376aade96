#pragma once

#include "storage/sourcerepository.h"
#include "ui/capture/screenshotpopupmodel.h"
#include "ui/capture/screenshotpreview.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>

class QFileSystemWatcher;

namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinDialogFooter;
class QuorlinDialogShell;
}
namespace quorlin::ui::editors {
class DropIgnoringTextView;
}

namespace quorlin::ui::captureui {

// The screenshot popup: a dialog shell "스크린샷" with the context line and the image size, a
// 230 px preview (a click opens the file in its default program), the optional note and the
// footer with "닫기" and "저장". The preview is read again whenever the program becomes active
// and whenever the file changes, so an edit made elsewhere shows at once.
//
// GUI thread only.
class ScreenshotPopupView : public QWidget {
    Q_OBJECT

public:
    struct Setup {
        ScreenshotPopupModel::Setup model; // its repository is set here
    };

    static constexpr int previewHeight = 230;

    // Keeps a copy of repository for the model to write through.
    ScreenshotPopupView(const storage::SourceRepository &repository, Setup setup,
                        QWidget *parent = nullptr);
    ~ScreenshotPopupView() override;

    ScreenshotPopupModel &model() const { return *m_model; }
    design::QuorlinDialogShell *shell() const { return m_shell; }
    design::QuorlinDialogFooter *footer() const { return m_footer; }
    editors::DropIgnoringTextView *noteField() const { return m_note; }
    ScreenshotPreview *preview() const { return m_preview; }
    design::PaddedLabel *contextLabel() const { return m_context; }
    design::PaddedLabel *sizeLabel() const { return m_size; }
    // The discard confirmation while it is up.
    QMessageBox *discardConfirmation() const { return m_confirm; }

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void showImage();
    void showSaveError();
    void showDiscardConfirm();
    void fitNoteHeight();

    storage::SourceRepository m_repository;
    std::unique_ptr<ScreenshotPopupModel> m_model;
    design::QuorlinDialogShell *m_shell = nullptr;
    design::QuorlinDialogFooter *m_footer = nullptr;
    design::PaddedLabel *m_context = nullptr;
    design::PaddedLabel *m_size = nullptr;
    ScreenshotPreview *m_preview = nullptr;
    editors::DropIgnoringTextView *m_note = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
    QPointer<QMessageBox> m_confirm;
};

} // namespace quorlin::ui::captureui
