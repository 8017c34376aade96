#pragma once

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

// One row of a settings card: a hairline above it unless it is the first, then a title and a
// caption at the leading end and the control at the trailing end, padded 16 across and 13 down.
// The caption wraps onto as many 18-point lines as it needs. Without title and caption the
// control stands alone, centred in the row.
//
// Threads: GUI thread only.
class QuorlinSettingsRow : public QWidget {
    Q_OBJECT

public:
    static constexpr QMargins padding{16, 13, 16, 13};
    static constexpr qreal captionLineHeight = 18;
    static constexpr int spacing = 12;
    static constexpr int minimumSpacer = 8;

    // `trailing` may be null (no control); the row takes ownership of it.
    QuorlinSettingsRow(const std::optional<QString> &title, const std::optional<QString> &caption,
                       bool isFirst, QWidget *trailing, QWidget *parent = nullptr);

    PaddedLabel *titleLabel() const { return m_title; }
    SpacedText *captionText() const { return m_caption; }
    QWidget *hairline() const { return m_hairline; }
    QWidget *trailing() const { return m_trailing; }

private:
    PaddedLabel *m_title = nullptr;
    SpacedText *m_caption = nullptr;
    QWidget *m_hairline = nullptr;
    QWidget *m_trailing = nullptr;
};

// The on/off switch of the settings rows: a 38 × 22 capsule (accent when on, toggle track when
// off) with an 18-point white knob, 2 points from the end of its side. A checkable button: a
// click anywhere on the track flips the checked state, and the knob slides (and the track
// colour cross-fades) with the quick animation whether the change came from a click or from
// setChecked. Accessibility reports the checked state.
//
// Threads: GUI thread only.
class QuorlinToggle : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr QSize trackSize{38, 22};
    static constexpr qreal knobDiameter = 18;
    static constexpr qreal knobInset = 2;

    explicit QuorlinToggle(bool isOn = false, QWidget *parent = nullptr);

    // Where the knob stands: 0 at the leading end, 1 at the trailing end.
    qreal knobPosition() const;

    QSize sizeHint() const override { return trackSize; }
    QSize minimumSizeHint() const override { return trackSize; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FadeProgress *m_slide = nullptr;
};

} // namespace quorlin::ui::design
