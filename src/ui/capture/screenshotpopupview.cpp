/*
 * Builds the screenshot popup and keeps its widgets in step with the model, which holds the note,
 * the image and the save and discard rules. Input flows down as direct calls on the model; results
 * come back as its change signals, each answered by a show method that reads the model again. An
 * edit made to the file elsewhere arrives by three routes, the file watcher, application
 * activation and window activation, which all end in the model's reloadImage. The view closes
 * nothing itself: that goes through the model's dismiss callback.
 */
#include "ui/capture/screenshotpopupview.h"

#include "ui/capture/capturechrome.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlindialogshell.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/editors/dropignoringtextview.h"

#include <QApplication>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorlin::ui::captureui {

using design::AppTheme;

ScreenshotPopupView::ScreenshotPopupView(const storage::SourceRepository &repository, Setup setup,
                                         QWidget *parent)
    : QWidget(parent), m_repository(repository)
{
    // Must come before the model is built, whose constructor asserts a repository. The model keeps
    // this pointer, so it aims at the member, which is declared before m_model and therefore
    // destroyed after it.
    setup.model.repository = &m_repository;
    m_model = std::make_unique<ScreenshotPopupModel>(std::move(setup.model));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 11, 20, 11);
    header->setSpacing(6);
    m_context = new design::PaddedLabel(
        ScreenshotPopupModel::contextText(m_model->screenshot()),
        design::PaddedLabel::oneLine(11.5, AppTheme::emphasisWeight, AppTheme::textSecondary));
    m_size = new design::PaddedLabel(
        m_model->sizeText(), design::PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary));
    header->addWidget(m_context, 1);
    header->addSpacing(8);
    header->addWidget(m_size);
    column->addLayout(header);

    auto *previewRow = new QVBoxLayout;
    previewRow->setContentsMargins(20, 0, 20, 16);
    m_preview = new ScreenshotPreview;
    m_preview->setFixedHeight(previewHeight);
    m_preview->setImage(m_model->image());
    previewRow->addWidget(m_preview);
    column->addLayout(previewRow);
    column->addWidget(new design::QuorlinHairline);

    auto *noteRow = new QVBoxLayout;
    noteRow->setContentsMargins(20, 14, 20, 14);
    m_note = new editors::DropIgnoringTextView;
    m_note->setObjectName(QStringLiteral("noteField"));
    m_note->setAcceptRichText(false);
    m_note->setFrameShape(QFrame::NoFrame);
    m_note->viewport()->setAutoFillBackground(false);
    m_note->setStyleSheet(QStringLiteral("background: transparent"));
    m_note->setFont(design::designFont(13));
    // With no margin the document's height is that of its text alone, which fitNoteHeight compares
    // with whole multiples of the line spacing.
    m_note->document()->setDocumentMargin(0);
    m_note->setPlaceholder(QStringLiteral("메모 추가 (선택)"));
    m_note->setLineWrapMode(QTextEdit::WidgetWidth);
    noteRow->addWidget(m_note);
    column->addLayout(noteRow);
    column->addStretch(1);

    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    design::QuorlinButton *close = makeCloseButton();
    design::QuorlinButton *save = makeSaveButton(this);
    buttonRow->addWidget(close);
    buttonRow->addWidget(save);
    m_footer = new design::QuorlinDialogFooter(ScreenshotPopupModel::tip, false,
                                               buttons);

    m_shell = new design::QuorlinDialogShell(
        QStringLiteral("photo"), QStringLiteral("스크린샷"),
        globalShortcutText(platform::shortcuts::rememberContext()), content, m_footer);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_shell);

    ScreenshotPopupModel *model = m_model.get();
    // Keeps the model's note current while typing, since the discard title and the hand-over at
    // quit read it from there without asking the view.
    connect(m_note, &editors::DropIgnoringTextView::composedTextChanged, this, [this, model] {
        model->setUserNote(m_note->composedText());
        fitNoteHeight();
    });
    connect(close, &QAbstractButton::clicked, model,
            &ScreenshotPopupModel::requestDiscard);
    connect(save, &QAbstractButton::clicked, this, [this, model] {
        // Text still being composed in an input method is not part of toPlainText, so it is
        // committed first; otherwise the last syllable could be missing from the saved note.
        m_note->commitPreedit();
        model->setUserNote(m_note->toPlainText());
        model->save();
    });
    connect(m_preview, &ScreenshotPreview::clicked, model,
            &ScreenshotPopupModel::openImageFile);
    connect(model, &ScreenshotPopupModel::imageChanged, this,
            &ScreenshotPopupView::showImage);
    connect(model, &ScreenshotPopupModel::saveErrorChanged, this,
            &ScreenshotPopupView::showSaveError);
    connect(model, &ScreenshotPopupModel::showsDiscardConfirmChanged, this,
            &ScreenshotPopupView::showDiscardConfirm);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [model](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            model->reloadImage();
    });
    m_watcher = new QFileSystemWatcher(this);
    // QFileSystemWatcher rejects an empty path with a warning.
    if (!m_model->filePath().isEmpty())
        m_watcher->addPath(m_model->filePath());
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this, model](const QString &path) {
        // A file caught half written that cannot be decoded leaves the shown image as it is.
        model->reloadImage();
        // An editor that saves by replacing the file ends the watch; take the new file up.
        if (!m_watcher->files().contains(path))
            m_watcher->addPath(path);
    });
    // No text change has fired yet, so the empty field gets its starting height here.
    fitNoteHeight();
}

// The model is destroyed with the members, before QWidget's destructor deletes the children.
// Cutting the box's connections to this view keeps a late answer from arriving once the model is
// gone.
ScreenshotPopupView::~ScreenshotPopupView()
{
    if (m_confirm)
        m_confirm->disconnect(this);
}

void ScreenshotPopupView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_note->setFocus(Qt::OtherFocusReason);
}

// One return to the program can trigger several reloads; the model signals only when the image
// read differs, so repeats cost a file read but no redraw.
bool ScreenshotPopupView::event(QEvent *event)
{
    // Coming back from the image editor activates the popup's window.
    if (event->type() == QEvent::WindowActivate)
        m_model->reloadImage();
    return QWidget::event(event);
}

// An edit may have cropped or scaled the picture, so the size label is renewed along with the
// preview.
void ScreenshotPopupView::showImage()
{
    m_preview->setImage(m_model->image());
    m_size->setText(m_model->sizeText());
}

void ScreenshotPopupView::showSaveError()
{
    const std::optional<QString> &error = m_model->saveError();
    m_footer->setHint(error.value_or(ScreenshotPopupModel::tip));
    m_footer->setError(error.has_value());
}

void ScreenshotPopupView::showDiscardConfirm()
{
    // The signal also fires when the flag falls, which needs no box. While a box is still up,
    // m_confirm blocks a second one; the QPointer clears itself once the box is deleted.
    if (!m_model->showsDiscardConfirm() || m_confirm)
        return;
    ScreenshotPopupModel *model = m_model.get();
    m_confirm = askDiscard(this, model->discardTitle(),
                           ScreenshotPopupModel::discardMessage,
                           QStringLiteral("계속 보기"), [model](bool discard) {
                               // Either answer lowers the model's flag. Were it left raised, the
                               // next request would change nothing, emit no signal and bring up no
                               // box.
                               discard ? model->confirmDiscard() : model->cancelDiscard();
                           });
}

void ScreenshotPopupView::fitNoteHeight()
{
    // Two lines at least, four at most; the field scrolls beyond.
    const QFontMetrics metrics(m_note->font());
    const int line = metrics.lineSpacing();
    const int text = int(std::ceil(m_note->document()->size().height()));
    // With a line spacing of 17, one line of text (17) is raised to 34 and gives 36, three lines
    // (51) give 53, and six (102) are cut to 68 and give 70.
    m_note->setFixedHeight(std::clamp(text, 2 * line, 4 * line) + 2);
}

} // namespace quorlin::ui::captureui
