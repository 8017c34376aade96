#pragma once

#include <QWidget>

namespace quorlin::ui::design {

class PaddedLabel;
class SymbolView;

// The standard footer of a dialog: a hint at the leading end and the caller's buttons at the
// trailing end. As an error the hint gains the danger icon and turns danger-coloured and
// emphasised; the three change together.
//
// Threads: GUI thread only.
class QuorlinDialogFooter : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal hintSize = 11.5;

    // `buttons` may be null (none); the footer takes ownership of it.
    QuorlinDialogFooter(const QString &hint, bool isError, QWidget *buttons,
                        QWidget *parent = nullptr);

    bool isError() const { return m_isError; }
    void setError(bool isError);
    void setHint(const QString &hint);

    SymbolView *errorIcon() const { return m_icon; }
    PaddedLabel *hintLabel() const { return m_hint; }
    QWidget *buttons() const { return m_buttons; }

private:
    void applyLook();

    bool m_isError;
    SymbolView *m_icon = nullptr;
    PaddedLabel *m_hint = nullptr;
    QWidget *m_buttons = nullptr;
};

} // namespace quorlin::ui::design
