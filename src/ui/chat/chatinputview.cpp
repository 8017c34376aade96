/*
 * Runs the question box: an editor with attachment chips above it and a row of buttons below.
 * Edits from the user, whether typed, picked or removed, update the stored state, pass through
 * refresh() and are then signalled to the owner; the owner's setters take the same path without
 * the view's own signals for attachments and loading. refresh() alone decides what is visible and
 * enabled, so each change of state must end in it. The box is sized by width first, then height,
 * and its background is painted by this widget underneath it.
 */
#include "ui/chat/chatinputview.h"

#include "chat/chatattachmentchips.h"
#include "platform/settings.h"
#include "storage/filetypes.h"
#include "ui/chat/chatattachmentchipsview.h"
#include "ui/chat/chatsendbutton.h"
#include "ui/chat/chattexteditor.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/controls/quorliniconbutton.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace quorlin::ui::chat {

using design::AppTheme;

const QString ChatInputView::hintSendsKey = QStringLiteral("chatHintSends");

namespace {

constexpr qreal cornerRadius = 13;
// Left and right, top and bottom, around the box.
constexpr QSize outerInsets(30, 14);
// The count is compared with <=, so the hint shows for stored counts up to 4 and is gone at 5.
constexpr int maximumHintSends = 4;

// A key that was never stored reads as 0, which shows the hint.
int storedHintSends()
{
    return platform::Settings::value(ChatInputView::hintSendsKey, 0).toInt();
}

// The picker's patterns: images, PDF and plain text, each in lower and upper case, since a
// file system that tells case apart would hide "PHOTO.JPG" from "*.jpg".
QStringList pickerPatterns()
{
    QStringList extensions{QStringLiteral("pdf")};
    for (const QString &extension : storage::imageFileExtensions())
        extensions.append(extension);
    for (const QString &extension : storage::plainTextFileExtensions())
        extensions.append(extension);
    // Sorting gives the filter a steady order; each extension then yields a pair, such as "*.pdf"
    // and "*.PDF".
    std::sort(extensions.begin(), extensions.end());
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    return patterns;
}

} // namespace

ChatInputView::ChatInputView(QWidget *parent)
    : QWidget(parent),
      m_box(new QWidget),
      m_chips(new ChatAttachmentChipsView),
      m_editor(new ChatTextEditor),
      m_placeholder(new design::PaddedLabel(
          QStringLiteral("후속 질문을 이어서 물어보세요"),
          design::PaddedLabel::oneLine(13.5, QFont::Normal, AppTheme::textTertiary))),
      m_attach(new design::QuorlinIconButton(
          QStringLiteral("paperclip"), QStringLiteral("파일 붙이기"), design::IconButtonSize::small,
          design::IconButtonTint::secondary, false,
          QStringLiteral("이 질문에 파일이나 이미지를 붙입니다 — 메모로도 저장돼요"))),
      m_hint(new design::PaddedLabel(
          QStringLiteral("Enter 전송 · Shift+Enter 줄바꿈"),
          design::PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary))),
      m_send(new ChatSendButton),
      m_stop(new design::QuorlinButton(QStringLiteral("생성 중지"),
                                       design::QuorlinButtonStyle::outline(11.5)))
{
    // The box is placed by hand (placeBox): a layout would either stretch it past 760 or
    // shrink it to its hint when centring it.
    m_box->setParent(this);
    // The whole box looks like a text field, since a press on its empty parts focuses the editor;
    // the buttons set their own cursors where needed.
    m_box->setCursor(Qt::IBeamCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // This widget has no layout of its own, so the flag is what makes an owner's layout ask
    // heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto *column = new QVBoxLayout(m_box);
    column->setContentsMargins(13, 11, 13, 11);
    column->setSpacing(11);
    column->addWidget(m_chips);

    // The placeholder lies over the editor's top leading corner and lets clicks through.
    auto *editorCell = new QGridLayout;
    editorCell->setContentsMargins(0, 0, 0, 0);
    editorCell->addWidget(m_editor, 0, 0);
    editorCell->addWidget(m_placeholder, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    m_placeholder->setObjectName(QStringLiteral("placeholder"));
    column->addLayout(editorCell);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_attach, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_hint, 0, Qt::AlignVCenter);
    row->addWidget(m_send, 0, Qt::AlignVCenter);
    row->addWidget(m_stop, 0, Qt::AlignVCenter);
    column->addLayout(row);

    m_hint->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_stop->setCursor(Qt::PointingHandCursor);
    m_stop->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_hintSends = storedHintSends();
    connect(m_editor, &ChatTextEditor::textEdited, this, [this](const QString &text) {
        refresh();
        Q_EMIT textEdited(text);
    });
    connect(m_editor, &ChatTextEditor::submitRequested, this, &ChatInputView::submit);
    connect(m_send, &QAbstractButton::clicked, this, &ChatInputView::submit);
    connect(m_stop, &QAbstractButton::clicked, this, &ChatInputView::stopRequested);
    connect(m_attach, &QAbstractButton::clicked, this, &ChatInputView::openPicker);
    connect(m_chips, &ChatAttachmentChipsView::attachmentsEdited, this,
            &ChatInputView::changeAttachments);
    // The stored count can change elsewhere, for instance through another input view, so it is
    // read again whenever its key is reported.
    connect(&platform::Settings::notifier(), &platform::SettingsNotifier::changed, this,
            [this](const QString &key) {
                if (key == hintSendsKey) {
                    m_hintSends = storedHintSends();
                    refresh();
                }
            });
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, this,
            qOverload<>(&QWidget::update));
    refresh();
}

// The width left between the side insets, within 0 and maximumWidth: 400 gives 340, and 50 gives 0
// rather than -10.
int ChatInputView::boxWidth(int width)
{
    return std::clamp(width - 2 * outerInsets.width(), 0, maximumWidth);
}

// Wrapping text and chips make the height depend on the width; the size hint stands in when the
// layout gives no height for a width.
int ChatInputView::boxHeight(int boxWidth) const
{
    const int byWidth = m_box->hasHeightForWidth() ? m_box->heightForWidth(boxWidth) : -1;
    return byWidth > 0 ? byWidth : m_box->sizeHint().height();
}

int ChatInputView::heightForWidth(int width) const
{
    return boxHeight(boxWidth(width)) + 2 * outerInsets.height();
}

// The height is worked out for the width proposed here, not for the current one, so that both
// belong together.
QSize ChatInputView::sizeHint() const
{
    const int width = std::min(m_box->sizeHint().width(), maximumWidth);
    return QSize(width + 2 * outerInsets.width(), boxHeight(width) + 2 * outerInsets.height());
}

QSize ChatInputView::minimumSizeHint() const
{
    // Using the current width keeps the owner's layout from squeezing the box below the height its
    // wrapped contents need.
    return QSize(m_box->minimumSizeHint().width() + 2 * outerInsets.width(),
                 heightForWidth(width()));
}

// Centres the box: at 400×120 it is 340 wide starting at x = 30, and 92 high starting at y = 14.
// Painting and hit testing read this geometry.
void ChatInputView::placeBox()
{
    const int inner = boxWidth(width());
    m_box->setGeometry((width() - inner) / 2, outerInsets.height(), inner,
                       std::max(0, height() - 2 * outerInsets.height()));
}

void ChatInputView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBox();
}

bool ChatInputView::event(QEvent *event)
{
    // The box's contents changed size (chips came or went, the editor grew): ask the owner's
    // layout for the new height.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

QString ChatInputView::text() const
{
    return m_editor->text();
}

// Refreshes by itself, so the placeholder and send button are right even if the editor reports no
// edit for text set from code.
void ChatInputView::setText(const QString &text)
{
    m_editor->setText(text);
    refresh();
}

// The owner's way in. It emits nothing, so an owner may answer attachmentsChanged() by calling it
// without causing a loop.
void ChatInputView::setAttachments(const QList<QUrl> &attachments)
{
    m_attachments = attachments;
    m_chips->setAttachments(attachments);
    refresh();
}

void ChatInputView::changeAttachments(const QList<QUrl> &attachments)
{
    // After a chip was removed, the chips view already holds this list and returns early; after
    // picking, this call is what creates the new chips.
    setAttachments(attachments);
    Q_EMIT attachmentsChanged(m_attachments);
}

void ChatInputView::setLoading(bool loading)
{
    m_loading = loading;
    refresh();
}

// Attachments alone are not enough: two files with a text of only spaces cannot be sent.
bool ChatInputView::canSend() const
{
    return !m_loading && !text().trimmed().isEmpty();
}

void ChatInputView::submit()
{
    // Enter in the editor arrives here without passing the send button, so its disabled state does
    // not guard this path.
    if (!canSend())
        return;
    // Counted on a worker: the settings file is written and synced there, not on the GUI thread.
    platform::Settings::addInBackground(hintSendsKey);
    // The signal carries no text, so the receiver reads text() and attachments; nothing here
    // clears them.
    Q_EMIT sendRequested();
}

void ChatInputView::refresh()
{
    m_chips->setVisible(!m_attachments.isEmpty());
    // The text is not trimmed here: a single space hides the placeholder, though canSend() still
    // refuses it.
    m_placeholder->setVisible(text().isEmpty());
    m_attach->setEnabled(!m_loading);
    m_hint->setVisible(!m_loading && m_hintSends <= maximumHintSends);
    // Send and stop share one place in the row, and loading decides which of them is shown.
    m_send->setVisible(!m_loading);
    m_send->setEnabled(canSend());
    m_stop->setVisible(m_loading);
}

void ChatInputView::openPicker()
{
    // One dialog at a time: a second press brings the open one forward. As the dialog deletes
    // itself on close, m_picker must read null from then on.
    if (m_picker) {
        m_picker->raise();
        m_picker->activateWindow();
        return;
    }
    auto *picker = new QFileDialog(this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setFileMode(QFileDialog::ExistingFiles);
    picker->setAcceptMode(QFileDialog::AcceptOpen);
    // The filter lists every extension twice, so its label is shown without the patterns.
    picker->setOption(QFileDialog::HideNameFilterDetails);
    picker->setNameFilter(QStringLiteral("이미지, PDF, 텍스트 (%1)").arg(pickerPatterns().join(u' ')));
    connect(picker, &QFileDialog::urlsSelected, this, &ChatInputView::addPicked);
    m_picker = picker;
    // Returns at once; chosen files arrive later through urlsSelected, and cancelling leaves the
    // attachments alone.
    picker->open();
}

void ChatInputView::addPicked(const QList<QUrl> &urls)
{
    // Works on a copy, so when nothing is added, or the result equals the present list, no state
    // changes and no signal goes out.
    QList<QUrl> attachments = m_attachments;
    if (quorlin::chat::ChatAttachmentChips::add(urls, attachments) && attachments != m_attachments)
        changeAttachments(attachments);
}

void ChatInputView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is centred on the box's edge, half a pixel inside.
    const QRectF outline = QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(AppTheme::raisedSurface.current());
    painter.setPen(QPen(AppTheme::border.current(), 1));
    painter.drawRoundedRect(outline, cornerRadius, cornerRadius);
}

void ChatInputView::mousePressEvent(QMouseEvent *event)
{
    // Presses the box and its children leave unhandled travel up to this widget, with the position
    // already in its coordinates. The outer margin lies outside the box and gets the default
    // handling.
    if (event->button() == Qt::LeftButton && m_box->geometry().contains(event->position().toPoint())) {
        // The token grows with each such press, so the editor receives a different value every
        // time.
        m_editor->setFocusToken(++m_focusToken);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace quorlin::ui::chat
