#pragma once

#include "ui/design/containers/quorlinsettingsrow.h"
#include "ui/design/controls/quorlintoggle.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <optional>

namespace quorlin::ui::design {

class FadeProgress;
class PaddedLabel;
class SpacedText;

// A labelled card of settings rows: the label (11.5 points, tracking 0.345, tertiary) 9 points
// above a rounded card (radius 11, raised surface, 1-point hairline stroke) that stacks the rows
// without spacing. No padding of its own.
//
// A page that shows its own heading sets the dynamic property settingsHidesLabel to true on an
// ancestor; the section then hides its label and the gap above the card. The ancestors are read
// when the section is shown or moved to another parent.
//
// Threads: GUI thread only.
class QuorlinSettingsSection : public QWidget {
    Q_OBJECT

public:
    // The dynamic property an enclosing view of the settings page sets to hide section labels.
    static constexpr const char *hidesLabelProperty = "settingsHidesLabel";
    static constexpr int labelGap = 9;

    // The section takes ownership of the rows; the caller marks the first one.
    QuorlinSettingsSection(const QString &label, const QList<QWidget *> &rows = {},
                           QWidget *parent = nullptr);

    void addRow(QWidget *row);
    // Whether an ancestor asks to hide the label.
    bool hidesLabel() const;

    PaddedLabel *label() const { return m_label; }
    QWidget *card() const { return m_card; }

protected:
    bool event(QEvent *event) override;

private:
    void applyHidesLabel();

    PaddedLabel *m_label = nullptr;
    QWidget *m_card = nullptr;
};

} // namespace quorlin::ui::design
