#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QFileSystemWatcher;

namespace quorlin::storage {

// Notices changes anywhere under the notes folder and runs one action per burst of changes.
//
// Linux has no recursive folder event stream: a QFileSystemWatcher watches the notes folder and
// every sub-folder (hidden ones included), and the set is brought up to date on every change,
// so folders that appear are watched and vanished ones dropped. A change opens a 0.3 s window
// that gathers the burst (the latency of a file-event stream); its end goes through a 0.4 s
// debounce, so the action runs once, 0.4 s after the last window of a burst.
//
// Threads: GUI thread only. Destroying the watcher stops it; a pending run is dropped.
class NoteFolderWatcher : public QObject {
    Q_OBJECT

public:
    // notesFolder: the folder to watch with its sub-folders.
    NoteFolderWatcher(QString notesFolder, std::function<void()> onChange,
                      QObject *parent = nullptr);
    ~NoteFolderWatcher() override;

    // Creates the notes folder when missing (failure ignored) and starts watching it. Does
    // nothing while already watching; when the folder cannot be watched nothing is reported.
    void start();
    bool isWatching() const;
    // The folders being watched now, sorted.
    QStringList watchedDirectories() const;

    // The debounce step every change goes through: (re)starts the 0.4 s wait for the action.
    void scheduleChange();
    // True while a burst is being gathered or its action is waiting to run.
    bool isChangePending() const;

private:
    void folderChanged();
    void syncWatchedDirectories();

    QString m_notesFolder;
    std::function<void()> m_onChange;
    QFileSystemWatcher *m_watcher = nullptr; // owned (child); null before start()
    QTimer m_latency;
    QTimer m_debounce;
};

} // namespace quorlin::storage
