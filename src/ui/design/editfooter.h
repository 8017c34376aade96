#pragma once

#include <QKeySequence>
#include <QWidget>

#include <optional>

class QLabel;
class QShortcut;

namespace quorlin::ui::design {

class PaddedLabel;
class QuorlinButton;

// The bar at the end of an open edit: a rule, then a hint, "취소" and "저장". saveKey (the
// catalogue's save entry, Ctrl+S) saves while the focus is anywhere inside shortcutScope; both
// "저장" and the key are inactive while saving is not allowed (a blank text).
//
// Threads: GUI thread only.
class EditFooter : public QWidget {
    Q_OBJECT

public:
    // shortcutScope: the editor block whose children take Ctrl+S; must outlive nothing here.
    EditFooter(const QString &hint, const QKeySequence &saveKey, QWidget *shortcutScope,
               QWidget *parent = nullptr);

    void setSaveEnabled(bool enabled);
    QuorlinButton *cancelButton() const { return m_cancel; }
    QuorlinButton *saveButton() const { return m_save; }

Q_SIGNALS:
    void cancelRequested();
    void saveRequested();

private:
    QuorlinButton *m_cancel;
    QuorlinButton *m_save;
    QShortcut *m_shortcut;
};

// The red line with a warning symbol under an editor or list; hidden while there is no text.
class ErrorLine : public QWidget {
    Q_OBJECT

public:
    explicit ErrorLine(qreal fontSize = 11, QWidget *parent = nullptr);
    void setError(const std::optional<QString> &text);
    QString text() const;

private:
    QLabel *m_label;
};

// The rounded frame an editor sits in: radius 8, raised surface, 1-point hairline, 8 points of
// padding around the child.
class EditorFrame : public QWidget {
    Q_OBJECT

public:
    EditorFrame(QWidget *child, int minimumHeight, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::design
