#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QPlainTextEdit;

namespace quorlin::ui::design {
class EditFooter;
class ErrorLine;
} // namespace quorlin::ui::design

namespace quorlin::ui::editors {

// A hand edit of Markdown in the design's text font: the framed plain editor, the save error and
// the save/cancel footer (its save shortcut works while focus is inside). It only shows a
// model's draft and reports the user's typing; saving and cancelling are the owner's, through
// footer().
//
// Threads: GUI thread only.
class MarkdownDraftEditor : public QWidget {
    Q_OBJECT

public:
    struct Look {
        QString accessibleName;
        qreal pointSize = 13;
        int minimumHeight = 320;
        QString footerHint;
    };

    MarkdownDraftEditor(const Look &look, const QString &draft, QWidget *parent = nullptr);

    // A draft set from outside (a kept edit brought back) replaces the editor's text.
    void setState(const QString &draft, const std::optional<QString> &error, bool canSave);

    QPlainTextEdit *editor() const { return m_editor; }
    design::ErrorLine *errorLine() const { return m_error; }
    design::EditFooter *footer() const { return m_footer; }

Q_SIGNALS:
    void draftEdited(const QString &text);

private:
    QPlainTextEdit *m_editor;
    design::ErrorLine *m_error;
    design::EditFooter *m_footer;
};

} // namespace quorlin::ui::editors
