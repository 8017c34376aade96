#pragma once

#include "services/usagestats.h"
#include "storage/wiki.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QThreadPool;

namespace quorlin::storage {
class DatabaseQueue;
}

namespace quorlin::ui::sidebar {

// Memos dropped onto a wiki page's row in the sidebar: they are filed into that page by one
// promotion (the page as its only destination) off the GUI thread. Afterwards "wikiUpdated" is
// posted, success or not, so every list shows what is stored (a failed promotion keeps nothing).
// Success: the page is re-synthesized from the memos it gained (not awaited), the usage event
// "wiki_drop_memo" is counted and the toast "‘T’에 메모 N개를 넣었어요" names the distinct memos
// that were not members before. Failure (a page deleted meanwhile, a memo that is gone, a
// database error): one log line and the toast "‘T’에 넣지 못했어요". T is the title the row showed.
//
// Widget-free. startWikiMemoDrop is called on the GUI thread and returns at once; the outcome is
// announced on the GUI thread even when the sidebar is gone by then.
struct WikiMemoDrop {
    // The ids of the memos payloads among texts, concatenated in order (duplicates stay); every
    // other payload and foreign text is skipped.
    static QStringList memoIds(const QStringList &texts);
    static QString successText(const QString &title, qsizetype count);
    static QString failureText(const QString &title);

    struct Setup {
        storage::DatabaseQueue *queue = nullptr;
        // Re-synthesizes each page of a promotion from the memos added to it; may block. Empty
        // while the application has no re-synthesizer.
        std::function<void(const QList<QPair<QString, QStringList>> &addedByWiki)> resynthesize;
        services::UsageRecorder recordUsage;
        QThreadPool *pool = nullptr; // null: the work pool
    };

    // Files memoIds (not empty) into page.
    static void start(const storage::Wiki &page, const QStringList &memoIds, const Setup &setup);
};

} // namespace quorlin::ui::sidebar
