/*
 * Watches a directory tree and turns bursts of change signals into single calls of a callback. A
 * signal first brings the watched set up to date, then passes through two timers in turn:
 * m_latency gathers the burst and m_debounce delays the callback. start must run first, since the
 * watcher object that the directory sync works on is created there.
 */
#include "storage/notefolderwatcher.h"

#include "platform/threading.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>

#include <algorithm>

namespace quorlin::storage {

namespace {
constexpr int latencyMs = 300;
constexpr int debounceMs = 400;
} // namespace

NoteFolderWatcher::NoteFolderWatcher(QString notesFolder, std::function<void()> onChange,
                                     QObject *parent)
    : QObject(parent), m_notesFolder(std::move(notesFolder)), m_onChange(std::move(onChange))
{
    m_latency.setSingleShot(true);
    m_latency.setInterval(latencyMs);
    m_latency.setTimerType(Qt::PreciseTimer);
    connect(&m_latency, &QTimer::timeout, this, &NoteFolderWatcher::scheduleChange);

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    m_debounce.setTimerType(Qt::PreciseTimer);
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        if (m_onChange)
            m_onChange();
    });
}

// The timers are members: destroying the watcher stops them, so no run follows.
NoteFolderWatcher::~NoteFolderWatcher() = default;

void NoteFolderWatcher::start()
{
    Q_ASSERT(isGuiThread());
    if (m_watcher)
        return;
    QDir().mkpath(m_notesFolder);
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &NoteFolderWatcher::folderChanged);
    syncWatchedDirectories();
}

bool NoteFolderWatcher::isWatching() const
{
    return m_watcher && !m_watcher->directories().isEmpty();
}

QStringList NoteFolderWatcher::watchedDirectories() const
{
    QStringList directories = m_watcher ? m_watcher->directories() : QStringList();
    std::sort(directories.begin(), directories.end());
    return directories;
}

void NoteFolderWatcher::scheduleChange()
{
    Q_ASSERT(isGuiThread());
    // Starting a running timer restarts it, so a further call pushes the callback back by the full
    // wait.
    m_debounce.start();
}

bool NoteFolderWatcher::isChangePending() const
{
    return m_latency.isActive() || m_debounce.isActive();
}

void NoteFolderWatcher::folderChanged()
{
    // Folders may have come or gone; keep watching exactly the current tree.
    syncWatchedDirectories();
    // A running window is not extended, so steady changes cannot hold it open. Changes at 0 and
    // 100 ms share the window ending at 300 and run the action at 700; another at 350 opens a
    // window ending at 650, which moves the action to 1050.
    if (!m_latency.isActive())
        m_latency.start();
}

void NoteFolderWatcher::syncWatchedDirectories()
{
    QSet<QString> wanted;
    const QString notes = m_notesFolder;
    // If the notes folder is gone, wanted stays empty and the paths still watched are dropped.
    if (QFileInfo(notes).isDir()) {
        wanted.insert(notes);
        QDirIterator it(notes, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            wanted.insert(it.next());
    }
    const QStringList current = m_watcher->directories();
    QStringList gone;
    for (const QString &directory : current) {
        // Removing a match leaves in wanted just the directories not watched yet, ready for
        // addPaths.
        if (!wanted.remove(directory))
            gone.append(directory);
    }
    // Qt logs a warning when given an empty list, so both calls are skipped when there is nothing
    // to change.
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    if (!wanted.isEmpty())
        m_watcher->addPaths(QStringList(wanted.cbegin(), wanted.cend()));
}

} // namespace quorlin::storage
