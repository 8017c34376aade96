/*
 * Works out which folder a drag over the tree points at and turns a drop into a move in the folder
 * store. While the drag moves, updated() looks up the frame under the pointer and proposes it
 * through hover(). perform() looks the frame up afresh, ends the highlight, then validates the
 * text and lets apply() move memos or a folder. The frames, the target and the end of the quiet
 * period live in the tracker, which the delegate only refers to.
 */
#include "app/folderdroptracker.h"

#include "app/notefolderstore.h"
#include "capture/notedrag.h"
#include "platform/threading.h"
#include "storage/notefolders.h"

#include <QPointer>
#include <QTimer>

namespace quorlin::app {

using capture::NoteDrag;

FolderDropTracker::FolderDropTracker(Clock clock, QObject *parent)
    : QObject(parent), m_clock(std::move(clock))
{
}

std::chrono::steady_clock::time_point FolderDropTracker::now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

bool FolderDropTracker::isTarget(const QString &path) const
{
    return m_target && m_target->folder == path;
}

void FolderDropTracker::setFrame(const QString &path, const QRectF &frame)
{
    Q_ASSERT(isGuiThread());
    for (auto &entry : m_frames) {
        if (entry.first == path) {
            // Replacing in place keeps the order of registration, which decides between equal
            // areas in folderAt().
            entry.second = frame;
            return;
        }
    }
    m_frames.append({path, frame});
}

void FolderDropTracker::removeFrame(const QString &path)
{
    m_frames.removeIf([&path](const auto &entry) { return entry.first == path; });
}

std::optional<std::pair<QString, QRectF>> FolderDropTracker::folderAt(const QPointF &point) const
{
    std::optional<std::pair<QString, QRectF>> best;
    for (const auto &entry : m_frames) {
        const QRectF &frame = entry.second;
        // Half-open on both axes: with one frame from 0 to 20 and the next from 20 to 40, a point
        // at y 20 lies in the second only.
        const bool inside = point.x() >= frame.left() && point.x() < frame.right()
                            && point.y() >= frame.top() && point.y() < frame.bottom();
        if (!inside)
            continue;
        // Strictly smaller only: of two equal areas the one met first stays.
        if (!best || frame.width() * frame.height() < best->second.width() * best->second.height())
            best = entry;
    }
    return best;
}

void FolderDropTracker::setTarget(const std::optional<Target> &target)
{
    if (target == m_target)
        return;
    m_target = target;
    Q_EMIT targetChanged();
}

void FolderDropTracker::hover(const Target &proposed)
{
    Q_ASSERT(isGuiThread());
    if (now() < m_quietUntil)
        return;
    setTarget(proposed);
}

void FolderDropTracker::clear()
{
    setTarget(std::nullopt);
}

void FolderDropTracker::endDrop()
{
    Q_ASSERT(isGuiThread());
    setTarget(std::nullopt);
    // After a drop at 10.0 s, hover() ignores proposals until 10.6 s and takes one at exactly 10.6
    // s.
    m_quietUntil = now() + quietPeriod;
    // A hover delivered with the drop itself may still arrive; clear once more after it.
    QTimer::singleShot(0, this, [this] { setTarget(std::nullopt); });
}

FolderTreeDropDelegate::FolderTreeDropDelegate(FolderDropTracker &tracker,
                                               std::optional<QString> root, NoteFolderStore &store,
                                               const storage::SourceRepository &sources)
    : m_tracker(tracker), m_root(std::move(root)), m_store(store), m_sources(sources)
{
}

bool FolderTreeDropDelegate::validate(const QString &text) const
{
    const auto payload = NoteDrag::Payload::fromString(text);
    if (!payload)
        return false;
    switch (payload->kind) {
    case NoteDrag::Payload::Kind::memos:
        return true; // looked up when the drop moves them, off the GUI thread
    case NoteDrag::Payload::Kind::folder:
        return NoteDrag::acceptedFolder(*payload, m_store.folders()).has_value();
    case NoteDrag::Payload::Kind::conversation:
    case NoteDrag::Payload::Kind::wiki:
        return true;
    }
    return false;
}

void FolderTreeDropDelegate::updated(const QPointF &point)
{
    const auto under = m_tracker.folderAt(point);
    // A Target without a folder means the root and differs from no target at all, which clear()
    // sets.
    m_tracker.hover(FolderDropTracker::Target{under ? std::optional<QString>(under->first) : std::nullopt});
}

void FolderTreeDropDelegate::exited()
{
    m_tracker.clear();
}

bool FolderTreeDropDelegate::perform(const QPointF &point, const QString &text)
{
    const auto under = m_tracker.folderAt(point);
    // Free space falls back to the tree's root; when that is none as well, the drop goes to the
    // top level.
    const std::optional<QString> destination = under ? std::optional<QString>(under->first) : m_root;
    // Comes before validation so that refused text also ends the highlight and starts the quiet
    // period.
    m_tracker.endDrop();
    if (!validate(text))
        return false;
    apply(text, destination);
    // True means the text was taken, not that anything moved: apply() may find the folder already
    // in place.
    return true;
}

void FolderTreeDropDelegate::apply(const QString &text, const std::optional<QString> &destination)
{
    const auto payload = NoteDrag::Payload::fromString(text);
    if (!payload)
        return;
    if (payload->kind == NoteDrag::Payload::Kind::memos) {
        // The store leaves out the ids of no stored memo, counts failures into lastError and
        // reloads.
        m_store.moveDroppedSources(payload->values, destination);
        // Restarts the quiet period, now counted from after the store call.
        m_tracker.endDrop();
        return;
    }
    if (payload->kind != NoteDrag::Payload::Kind::folder) {
        m_tracker.endDrop();
        return;
    }
    const std::optional<QString> folder = NoteDrag::acceptedFolder(*payload, m_store.folders());
    if (!folder)
        return;
    const QString &path = *folder;
    // Onto itself, into its own subtree or onto where it already lies: nothing to do.
    const std::optional<QString> parent = storage::NoteFolders::parentPath(path);
    if (destination) {
        // The added slash keeps siblings apart: for path a/b, destination a/b/c lies inside it and
        // is turned down, while a/bc does not.
        if (*destination == path || destination->startsWith(path + u'/') || parent == destination)
            return;
    } else if (!parent) {
        // No destination is the top level, where a folder without a parent already lies.
        return;
    }
    // On a worker; the store says how it went.
    m_store.moveFolder(path, destination);
    m_tracker.endDrop();
}

} // namespace quorlin::app
