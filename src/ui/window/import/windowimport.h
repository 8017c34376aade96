#pragma once

#include "capture/fileimporter.h"
#include "services/cancellationtoken.h"
#include "platform/delayedcalls.h"
#include "platform/storedchanges.h"

#include <QFileDialog>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

class QMimeData;

namespace quorlin::ui::window {

class MainWindow;

// A window's import of outside files, and the notices it shows in the window's status toast.
//
// Drops: the window takes drops of local files and folders and of PNG, TIFF and JPEG data. The
// drop overlay shows only while such a drag from outside the program hovers (never for the
// program's own rows), and never while the settings page covers the window, which refuses the
// drop too. A drop is staged as DroppedFile copies on a worker, in a folder of its own, then
// imported. A quit before its import begins keeps the dropped files themselves for the next start
// to name, stops the copy and removes what was copied.
//
// The import panel (AppCommands::requestImport in the receiving window, or the window's sidebar
// button): a non-native file dialog that takes files and folders together; what it returns is
// imported.
//
// Importing (importPaths): at most 500 files per drop or choice, collected and imported one by
// one on a worker; each failure is logged as "[Quorlin] Import failed for <name>: <reason>" and
// the summary toast comes back here. A second import may run while the first still works.
// At quit the imports stop before their next file: what was stored stays, the files not yet
// taken stay where they were and are kept for the next start to name, and the quit does not wait
// for hundreds of copies. A file whose row another program's lock refused is kept the same way
// and imported again once the lock has gone (its own summary toast follows).
//
// Notices, in the receiving window only: AppCommands::rejectDrop's names; "sourceProcessed" {title},
// gathered for 1.2 s after the last one into one toast; "wikiUpdated" {title}. The processed
// delay has its own timer: a status toast shown meanwhile neither cancels it nor is hidden
// early by it, and the count starts again at zero after each processed toast.
//
// GUI thread only. A child of its window; work still running when the window goes is finished
// on its worker and its toast dropped.
class WindowImport : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds processedDelay{1200};
    // Between the looks at whether another program still holds the lock that refused files.
    static constexpr std::chrono::milliseconds lockRetryDelay{2000};
    static const QString panelTitle;   // "가져오기", also the button's text
    static const QString panelMessage;

    WindowImport(MainWindow *window, platform::DelayedCalls &calls);

    // Whether a drag of mime would be taken now (what the overlay follows).
    bool acceptsDrag(const QMimeData &mime) const;
    // Stages the items of mime and imports them; false when the drop is refused (nothing taken).
    bool drop(const QMimeData &mime);
    // Collects paths and imports what can be imported; nothing while settings are shown.
    void importPaths(const QStringList &paths);
    // Opens the import panel (nothing while settings are shown); its choice is imported.
    void showImportPanel();
    // The open import panel; null when none is shown.
    QFileDialog *importPanel() const { return m_panel.data(); }
    // Imports that have not shown their summary yet.
    int runningImports() const { return m_running; }
    // Running imports end after the file they are storing and show no summary (the quit's step).
    void stopImports();

Q_SIGNALS:
    // An import showed its summary (tests wait for this).
    void importFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct DropStaging; // one drop whose copies are being made
    void runImport(const capture::ImportableScan &scan);
    // Adds files to those another program's lock refused, and imports them all again once the
    // lock has gone (looked at every lockRetryDelay until a quit).
    void retryOnceUnlocked(const QStringList &files);
    // Stored-change notices toast in the receiving window only.
    void noteProcessed(const QList<platform::StoredChanges::TitledNotice> &notices);
    void noteWikisUpdated(const QList<platform::StoredChanges::TitledNotice> &notices);
    bool isReceiving() const;
    bool isCovered() const;

    MainWindow *m_window; // the parent
    platform::DelayedCalls &m_calls;
    QPointer<QFileDialog> m_panel;
    int m_running = 0;
    QMap<quint64, QStringList> m_scanning; // the chosen paths of imports still being walked, by id
    quint64 m_lastScanId = 0;
    QMap<quint64, std::shared_ptr<DropStaging>> m_staging; // drops not handed to importPaths yet, by id
    services::CancellationToken m_stopImports;
    int m_processedCount = 0;
    std::optional<QString> m_processedTitle;
    std::shared_ptr<platform::DelayedCalls::Call> m_processedToast;
    QStringList m_lockedFiles; // refused by a lock, waiting for it to go (kept for the next start too)
    std::shared_ptr<platform::DelayedCalls::Call> m_lockRetry; // the look that is waiting
};

} // namespace quorlin::ui::window
