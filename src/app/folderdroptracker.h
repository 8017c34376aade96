#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace quorlin::storage {
class SourceRepository;
}

namespace quorlin::app {

class NoteFolderStore;

// Where a drag over the memo library's folder tree would land. The folder sections register
// their frames (header and, while expanded, body; in the tree container's coordinates); the
// target is the smallest registered frame under the pointer, so a nested folder wins over the
// folders around it, and of two frames of equal area the one registered first. Over no frame the
// target is the tree's root. For 0.6 s after a drop no hover changes the target, so no folder
// lights up again while the pointer is still moving away.
//
// One per library view, for its life. GUI thread only.
class FolderDropTracker : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds quietPeriod{600};

    // folder: a drop would land in that folder; none: over the tree but no folder (the root).
    struct Target {
        std::optional<QString> folder;
        bool operator==(const Target &other) const = default;
    };

    // clock: the time for the quiet period; unset: the steady clock.
    explicit FolderDropTracker(Clock clock = {}, QObject *parent = nullptr);

    // Where a drop would land now; none while no drag of the program is over the tree.
    const std::optional<Target> &target() const { return m_target; }
    // Whether path is the current target (what a section highlights by).
    bool isTarget(const QString &path) const;

    // A section's frame, stored under its path (a frame of an already stored path replaces it
    // in place); removed when the section leaves the screen.
    void setFrame(const QString &path, const QRectF &frame);
    void removeFrame(const QString &path);
    const QList<std::pair<QString, QRectF>> &frames() const { return m_frames; }
    // The smallest frame containing point (left and top edges inside, right and bottom outside);
    // none over no frame.
    std::optional<std::pair<QString, QRectF>> folderAt(const QPointF &point) const;

    // Proposes the target under the pointer; ignored during the quiet period.
    void hover(const Target &proposed);
    // The drag left the tree: no target, whatever the quiet period.
    void clear();
    // A drop ended: no target, the quiet period starts, and the target is cleared once more
    // after the current event.
    void endDrop();

Q_SIGNALS:
    // The target changed (only a real change).
    void targetChanged();

private:
    void setTarget(const std::optional<Target> &target);
    std::chrono::steady_clock::time_point now() const;

    Clock m_clock;
    std::optional<Target> m_target;
    QList<std::pair<QString, QRectF>> m_frames;
    std::chrono::steady_clock::time_point m_quietUntil{};
};

// The drop handling of one folder tree: what may be dropped, where the pointer points, and what
// a drop does. Only the program's own drags count, and only payloads that name a folder of the
// store or stored memos move anything; conversation and wiki drags light the folders up but
// move nothing; anything else (text of other programs, crafted paths) is refused. Only the
// dragged text is read, once.
//
// root: the folder the tree stands for (none: the top level), where a drop on free space goes.
// GUI thread only; the moves run synchronously. Everything given must outlive the delegate.
class FolderTreeDropDelegate {
public:
    FolderTreeDropDelegate(FolderDropTracker &tracker, std::optional<QString> root,
                           NoteFolderStore &store, const storage::SourceRepository &sources);

    void setRoot(const std::optional<QString> &root) { m_root = root; }
    const std::optional<QString> &root() const { return m_root; }

    // Whether a drag carrying text is taken at all (no highlight when not).
    bool validate(const QString &text) const;
    // Entered and moved: the target under point.
    void updated(const QPointF &point);
    void exited();
    // Drops text at point: the folder under it (or root) receives the payload; the tracker's
    // target is not consulted, so a drop in the quiet period still lands right. False when the
    // text is refused.
    bool perform(const QPointF &point, const QString &text);

private:
    void apply(const QString &text, const std::optional<QString> &destination);

    FolderDropTracker &m_tracker;
    std::optional<QString> m_root;
    NoteFolderStore &m_store;
    const storage::SourceRepository &m_sources;
};

} // namespace quorlin::app
