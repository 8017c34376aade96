#pragma once

#include <QMetaType>
#include <QString>

namespace quorlin::search {

// The state of the on-device search models, as the start-up bootstrap reports it and the badge,
// the chat screens and the tray read it. `downloading` means search waits for the models;
// `refining` means search already works while the rest is still being fetched.
//
// A progress is a fraction from 0 to 1 as reported by the download; it is stored as given and
// only made safe where it is shown (percent, clampedProgress, displayText), so equality still
// tells two reports apart.
//
// Threads: an immutable value, copied freely.
class ModelStatus {
public:
    enum class Kind { downloading, refining, idle, loading, ready, failed };

    // idle, the state before the bootstrap has said anything.
    ModelStatus() = default;

    static ModelStatus downloading(double progress) { return {Kind::downloading, progress}; }
    static ModelStatus refining(double progress) { return {Kind::refining, progress}; }
    static ModelStatus idle() { return {Kind::idle, 0.0}; }
    static ModelStatus loading() { return {Kind::loading, 0.0}; }
    static ModelStatus ready() { return {Kind::ready, 0.0}; }
    static ModelStatus failed() { return {Kind::failed, 0.0}; }

    Kind kind() const { return m_kind; }
    // True for downloading and refining, the two cases that carry a progress.
    bool hasProgress() const { return m_kind == Kind::downloading || m_kind == Kind::refining; }
    // The progress as reported; 0 for the cases without one.
    double progress() const { return m_progress; }
    // The progress made safe to draw: a non-finite value counts as 0, others are clamped to 0…1.
    double clampedProgress() const;
    // The clamped progress times 100, truncated toward zero: 0.457 → 45, 0.999 → 99, 1.0 → 100.
    int percent() const;

    // The one-line status shown next to the badge and in the tray menu.
    QString displayText() const;

    // Same case and, for the two progress cases, the same progress. Two NaN progresses compare
    // equal so that a repeated NaN report does not announce a change.
    friend bool operator==(const ModelStatus &a, const ModelStatus &b);

private:
    ModelStatus(Kind kind, double progress) : m_kind(kind), m_progress(progress) {}

    Kind m_kind = Kind::idle;
    double m_progress = 0.0;
};

} // namespace quorlin::search

Q_DECLARE_METATYPE(quorlin::search::ModelStatus)
