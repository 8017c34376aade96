#pragma once

#include "ui/design/containers/editorframe.h"
#include "ui/design/labels/errorline.h"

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

} // namespace quorlin::ui::design
