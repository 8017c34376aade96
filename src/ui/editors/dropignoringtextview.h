#pragma once

#include <QList>
#include <QTextEdit>
#include <QUrl>

#include <functional>
#include <optional>

namespace quorlin::ui::editors {

// The text view under every editor. It makes them alike in five ways:
// - A placeholder while the text is empty, in the regular system font at the current format's
//   size (14 points when the format names none), in the tertiary text colour.
// - Input-method composition (Korean is typed through one) counts as editing: every preedit
//   step emits composedTextChanged(), and composedText() includes the uncommitted syllable.
// - A press first commits a composition, so the syllable stays as typed text and the click then
//   puts the caret where it landed.
// - Pasting files or an image hands them to the paste handler when one is set (file URLs before
//   text, text before an image, a TIFF image arriving as PNG); anything it declines pastes as
//   ordinary text.
// - It accepts no drag at all, the viewport included, so drops reach the screen around it.
//
// Threads: GUI thread only.
class DropIgnoringTextView : public QTextEdit {
    Q_OBJECT

public:
    // Receives pasted files; true means they were taken.
    using PasteFilesHandler = std::function<bool(const QList<QUrl> &files)>;

    explicit DropIgnoringTextView(QWidget *parent = nullptr);

    // None draws nothing; an empty text likewise.
    const std::optional<QString> &placeholder() const { return m_placeholder; }
    void setPlaceholder(std::optional<QString> placeholder);
    // The regular system font at the current character format's size, else at 14 points.
    QFont placeholderFont() const;
    // Whether the placeholder may show: no text and no composition. Subclasses that keep
    // invisible content override it.
    virtual bool showsPlaceholder() const;

    void setPasteFilesHandler(PasteFilesHandler handler) { m_onPasteFiles = std::move(handler); }

    // The syllable being composed (empty when none).
    QString preeditText() const;
    bool hasPreedit() const { return !preeditText().isEmpty(); }
    // The plain text with the composition inserted at the caret: what a binding to the text sees.
    QString composedText() const;
    // Turns a composition into typed text: the input method commits it; when it keeps it (no
    // input method runs, or it lost track) the view inserts the syllable itself, so it is never
    // dropped. Nothing without a composition.
    void commitPreedit();

Q_SIGNALS:
    // After every change of composedText(): typing, deleting, pasting and each preedit step.
    void composedTextChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    // What a paste does once the paste handler has declined it (or there is none): Qt's own
    // insertion unless a subclass reads the clipboard its own way.
    virtual void insertTextFromMimeData(const QMimeData *source);
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    std::optional<QString> m_placeholder;
    PasteFilesHandler m_onPasteFiles;
    // While an input method event is handled, textChanged only marks a change; the event's end
    // reports it once, when the composition is in place.
    bool m_inInputMethodEvent = false;
    bool m_changedInEvent = false;
};

} // namespace quorlin::ui::editors
