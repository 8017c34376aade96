#include "app/memosaves.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/filemoves.h"
#include "platform/log.h"
#include "platform/quitsteps.h"
#include "platform/regularfileread.h"
#include "platform/threading.h"
#include "platform/workpriority.h"
#include "storage/databaseerror.h"
#include "storage/databasequeue.h"
#include "storage/datalocations.h"
#include "storage/markdownfiles.h"
#include "storage/sourcerepository.h"
#include "storage/recordrow.h"
#include "storage/source.h"
#include "storage/sqlconnection.h"
#include "storage/wikirepository.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace quorlin::app {

namespace {

// The file: {"drafts": [memo contents], "wikiPages": [...], "newMemos": [...]}. The first array
// is the one earlier files have; each kind keeps its own array, so a file of any age loads.
const QString draftsKey = QStringLiteral("drafts");
const QString wikiPagesKey = QStringLiteral("wikiPages");
const QString newMemosKey = QStringLiteral("newMemos");
const QString memoIdKey = QStringLiteral("memoId");
const QString wikiIdKey = QStringLiteral("wikiId");
const QString textKey = QStringLiteral("text");
const QString folderKey = QStringLiteral("folder");
const QString capturedAtKey = QStringLiteral("capturedAt");
// A new memo of selected text: {"content", "application", "windowTitle", "url"}; the last three
// only when known.
const QString quoteKey = QStringLiteral("quote");
const QString quoteContentKey = QStringLiteral("content");
const QString quoteApplicationKey = QStringLiteral("application");
const QString quoteWindowTitleKey = QStringLiteral("windowTitle");
const QString quoteUrlKey = QStringLiteral("url");

// A new screenshot memo: {"path", "application", "windowTitle", "url"}; the last three only when
// known, under the quote's keys.
const QString screenshotKey = QStringLiteral("screenshot");
const QString screenshotPathKey = QStringLiteral("path");

// Where a quote or a screenshot was taken, field by field.
template <typename Capture>
struct OriginField {
    const QString &key;
    std::optional<QString> Capture::*field;
};

template <typename Capture>
const OriginField<Capture> originFields[] = {
    {quoteApplicationKey, &Capture::application},
    {quoteWindowTitleKey, &Capture::windowTitle},
    {quoteUrlKey, &Capture::url},
};

template <typename Capture>
void readOrigin(const QJsonObject &fields, Capture &capture)
{
    for (const OriginField<Capture> &field : originFields<Capture>)
        if (fields.value(field.key).isString())
            capture.*field.field = fields.value(field.key).toString();
}

// A new memo of a capture takes where it was taken, and the user's note on it (none when empty).
template <typename Capture>
void takeOrigin(storage::Source &memo, const Capture &capture, const QString &note)
{
    if (!note.isEmpty())
        memo.userNote = note;
    memo.application = capture.application;
    memo.windowTitle = capture.windowTitle;
    memo.url = capture.url;
}

template <typename Capture>
void writeOrigin(const Capture &capture, QJsonObject &fields)
{
    for (const OriginField<Capture> &field : originFields<Capture>)
        if (const std::optional<QString> &value = capture.*field.field)
            fields.insert(field.key, *value);
}

struct FileArray {
    MemoSaves::Kind kind;
    const QString &arrayKey;
    const QString &idKey;
};

const FileArray fileArrays[] = {
    {MemoSaves::Kind::memo, draftsKey, memoIdKey},
    {MemoSaves::Kind::wikiPage, wikiPagesKey, wikiIdKey},
    {MemoSaves::Kind::newMemo, newMemosKey, memoIdKey},
};

// The labels of the files kept beside the draft file.
const QString unreadableLabel = QStringLiteral("unreadable");
const QString orphanedLabel = QStringLiteral("orphaned");

QString kindName(MemoSaves::Kind kind)
{
    switch (kind) {
    case MemoSaves::Kind::memo:
        return QStringLiteral("memo");
    case MemoSaves::Kind::wikiPage:
        return QStringLiteral("wiki page");
    case MemoSaves::Kind::newMemo:
        return QStringLiteral("new memo");
    }
    return QString();
}

// How long one transaction of a round's memo rows holds the database.
constexpr std::chrono::milliseconds batchBudget{100};

// A kept capture time: a number of milliseconds since 1970 within the years a date shows; none
// (the store's time then) for anything else, as for a missing one, instead of a cast out of range.
QDateTime keptTime(const QJsonValue &value)
{
    constexpr double earliest = -62135596800000.0; // 0001-01-01
    constexpr double latest = 253402300799999.0;   // 9999-12-31 23:59:59.999
    const double msecs = value.toDouble();
    if (!value.isDouble() || !std::isfinite(msecs) || msecs < earliest || msecs > latest)
        return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(msecs), Qt::UTC);
}

// What the user is told of a draft file that could not be read whole: where it was set aside,
// or that it was left in place when setAsideTo is empty.
QString unreadableNoticeText(const QString &draftFile, const QString &setAsideTo)
{
    if (setAsideTo.isEmpty())
        return QStringLiteral("저장하지 못한 글을 모아 둔 파일을 읽지 못했어요. 파일은 그대로 두었어요: %1").arg(draftFile);
    return QStringLiteral("저장하지 못한 글을 모아 둔 파일을 읽지 못해 옆에 따로 옮겨 두었어요: %1").arg(setAsideTo);
}

} // namespace

MemoSaves::MemoSaves(const storage::SourceRepository &repository, QString draftFile,
                     platform::DelayedCalls *delayedCalls, QObject *parent)
    : MemoSaves(repository, nullptr, std::move(draftFile), delayedCalls, parent)
{
}

MemoSaves::MemoSaves(const storage::SourceRepository &repository, const storage::WikiRepository *wikis,
                     QString draftFile, platform::DelayedCalls *delayedCalls, QObject *parent)
    : QObject(parent), m_repository(repository), m_wikis(wikis), m_draftFile(std::move(draftFile)),
      m_delayedCalls(delayedCalls ? *delayedCalls : platform::DelayedCalls::system())
{
    Q_ASSERT(isGuiThread());
    platform::QuitSteps::add(platform::QuitSteps::Step::storeTypedTexts, this, [this] { finishAtQuit(); });
    restoreKept();
}

MemoSaves::~MemoSaves()
{
    finishAtQuit();
}

QString MemoSaves::draftFileIn(const QString &supportDirectory)
{
    return QDir(supportDirectory).filePath(draftFileName);
}

QString MemoSaves::keyOf(Kind kind, const QString &id)
{
    switch (kind) {
    case Kind::memo:
        return id;
    case Kind::wikiPage:
        return QStringLiteral("wiki:") + id;
    case Kind::newMemo:
        return QStringLiteral("new:") + id;
    }
    return id;
}

void MemoSaves::save(const QString &memoId, const QString &text, AfterStored afterStored)
{
    hand({Kind::memo, memoId, text, std::nullopt, {}, std::nullopt, std::nullopt}, std::move(afterStored));
}

void MemoSaves::saveWikiPage(const QString &wikiId, const QString &markdown, AfterStored afterStored)
{
    hand({Kind::wikiPage, wikiId, markdown, std::nullopt, {}, std::nullopt, std::nullopt}, std::move(afterStored));
}

void MemoSaves::saveNewMemo(const QString &memoId, const QString &text, const std::optional<QString> &folder,
                            const QDateTime &capturedAt, AfterStored afterStored,
                            const std::optional<Quote> &quote)
{
    hand({Kind::newMemo, memoId, text, folder, capturedAt, quote, std::nullopt}, std::move(afterStored));
}

void MemoSaves::saveScreenshot(const QString &memoId, const QString &note, const QDateTime &capturedAt,
                               const Screenshot &screenshot, AfterStored afterStored)
{
    hand({Kind::newMemo, memoId, note, std::nullopt, capturedAt, std::nullopt, screenshot}, std::move(afterStored));
}

void MemoSaves::withdrawNewMemo(const QString &memoId)
{
    Q_ASSERT(isGuiThread());
    if (m_pending.remove(keyOf(Kind::newMemo, memoId)) == 0 || m_quitting)
        return;
    // A round rewrites the draft file without it.
    if (m_roundRunning)
        m_again = true;
    else
        startRound(attemptLockWait);
}

void MemoSaves::hand(Draft draft, AfterStored afterStored)
{
    Q_ASSERT(isGuiThread());
    const QString key = keyOf(draft.kind, draft.id);
    if (!afterStored) {
        if (const auto older = m_pending.constFind(key); older != m_pending.constEnd())
            afterStored = older->afterStored;
    }
    m_pending.insert(key, {std::move(draft), std::nullopt, std::move(afterStored)});
    if (m_quitting)
        return; // the quit's last try takes it
    if (m_roundRunning)
        m_again = true;
    else
        startRound(attemptLockWait);
}

void MemoSaves::followStore(const QString &memoId, const QString &text, AfterStored afterStored)
{
    const auto pending = m_pending.find(memoId);
    if (pending != m_pending.end() && pending->draft.text == text)
        pending->afterStored = std::move(afterStored);
}

std::optional<QString> MemoSaves::pendingText(const QString &memoId) const
{
    return pendingText(Kind::memo, memoId);
}

std::optional<QString> MemoSaves::failure(const QString &memoId) const
{
    return failure(Kind::memo, memoId);
}

std::optional<QString> MemoSaves::pendingText(Kind kind, const QString &id) const
{
    const auto found = m_pending.constFind(keyOf(kind, id));
    return found == m_pending.constEnd() ? std::nullopt : std::optional<QString>(found->draft.text);
}

std::optional<QString> MemoSaves::failure(Kind kind, const QString &id) const
{
    const auto found = m_pending.constFind(keyOf(kind, id));
    return found == m_pending.constEnd() ? std::nullopt : found->failure;
}

void MemoSaves::restoreKept()
{
    m_roundRunning = true;
    m_worker.run([file = m_draftFile, locations = m_repository.locations()] { return readKept(file, locations); },
                 [this](const Kept &found) {
                     m_roundRunning = false;
                     m_fileStuck = found.stuck;
                     if (found.stuck || !found.setAsideTo.isEmpty()) {
                         m_unreadableNotice = unreadableNoticeText(m_draftFile, found.setAsideTo);
                         Q_EMIT unreadableNoticeReady();
                     }
                     const QList<Draft> &kept = found.drafts;
                     for (const Draft &draft : kept) {
                         const QString key = keyOf(draft.kind, draft.id);
                         if (!m_pending.contains(key))
                             m_pending.insert(key, {draft, std::nullopt, {}, true});
                     }
                     if (!kept.isEmpty()) {
                         logInfo(QStringLiteral("Storing %1 typed text(s) kept at the last quit").arg(kept.size()));
                         m_again = true;
                     }
                     continueAfterRound();
                 });
}

void MemoSaves::startRound(std::chrono::milliseconds lockWait)
{
    cancelRetry();
    m_again = false;
    // A round may end before its last draft: texts handed in this run go first, then those an
    // earlier run kept, then those whose last try failed, so every text has its turn. The quit's
    // last round tries only the texts handed in this run: the kept ones wait in the file.
    const bool last = m_quitting;
    QList<Draft> handedIn;
    QList<Draft> kept;
    QList<Draft> failedBefore;
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it) {
        if (it->failure && !last)
            failedBefore.append(it->draft);
        else
            (it->kept ? kept : handedIn).append(it->draft);
    }
    const qsizetype toTry = last ? handedIn.size() : m_pending.size();
    QList<Draft> drafts = handedIn + kept + failedBefore;
    m_roundRunning = true;
    m_worker.run([repository = &m_repository, wikis = m_wikis, drafts = std::move(drafts), toTry, file = m_draftFile,
                  stuck = m_fileStuck, lockWait, state = m_roundState, last] {
        return storeRound(*repository, wikis, drafts, toTry, file, stuck, lockWait, *state, last);
    },
                 [this](const Round &round) { finishRound(round); });
}

void MemoSaves::finishRound(const Round &round)
{
    m_roundRunning = false;
    m_roundCut = round.cut;
    if (round.orphaned > 0) {
        m_orphanedUnlogged += round.orphaned;
        m_orphanedFile = round.orphanedFile;
    }
    for (const Outcome &outcome : round.outcomes) {
        const Draft &draft = outcome.draft;
        const auto pending = m_pending.find(keyOf(draft.kind, draft.id));
        const bool current = pending != m_pending.end() && pending->draft.text == draft.text;
        if (!outcome.failure) {
            AfterStored follow;
            if (current) {
                follow = std::move(pending->afterStored);
                m_pending.erase(pending);
            }
            if (draft.kind == Kind::memo)
                Q_EMIT stored(draft.id, draft.text);
            else
                Q_EMIT draftStored(draft.kind, draft.id, draft.text);
            if (follow)
                follow(draft.text);
        } else {
            if (current)
                pending->failure = outcome.failure;
            if (draft.kind == Kind::memo) {
                logWarning(QStringLiteral("Note autosave failed for %1: %2; kept and tried again")
                               .arg(draft.id, *outcome.failure));
                Q_EMIT failed(draft.id, draft.text, *outcome.failure);
            } else {
                logWarning(QStringLiteral("Saving the %1 text of %2 failed: %3; kept and tried again")
                               .arg(kindName(draft.kind), draft.id, *outcome.failure));
                Q_EMIT draftFailed(draft.kind, draft.id, draft.text, *outcome.failure);
            }
        }
    }
    continueAfterRound();
}

void MemoSaves::continueAfterRound()
{
    if (m_quitting) {
        if (!m_lastRoundAsked && handedInPending()) {
            m_lastRoundAsked = true;
            startRound(quitLockWait);
        }
        return;
    }
    // A round cut short goes on at once while some text has not had its try yet.
    const bool untried = m_roundCut && std::any_of(m_pending.cbegin(), m_pending.cend(),
                                                   [](const Pending &pending) { return !pending.failure; });
    if ((m_again || untried) && !m_pending.isEmpty()) {
        startRound(attemptLockWait);
        return;
    }
    logOrphaned();
    if (!m_pending.isEmpty())
        scheduleRetry();
}

bool MemoSaves::handedInPending() const
{
    return std::any_of(m_pending.cbegin(), m_pending.cend(), [](const Pending &pending) { return !pending.kept; });
}

void MemoSaves::logOrphaned()
{
    if (m_orphanedUnlogged == 0)
        return;
    logWarning(QStringLiteral("%1 typed text(s) of memos or wiki pages deleted meanwhile are kept in %2")
                   .arg(m_orphanedUnlogged)
                   .arg(m_orphanedFile));
    m_orphanedUnlogged = 0;
}

void MemoSaves::scheduleRetry()
{
    cancelRetry();
    m_retryCall = m_delayedCalls.callLater(retryDelay, this, [this] {
        m_retryCall.reset();
        if (!m_roundRunning && !m_pending.isEmpty() && !m_quitting)
            startRound(attemptLockWait);
    });
}

void MemoSaves::cancelRetry()
{
    if (m_retryCall) {
        m_retryCall->cancel();
        m_retryCall.reset();
    }
}

void MemoSaves::finishAtQuit()
{
    Q_ASSERT(isGuiThread());
    if (m_quitting)
        return;
    m_quitting = true;
    // The round under way ends at its next text; the last one below still has its turn.
    m_roundState->stop = true;
    cancelRetry();
    Q_EMIT collectDrafts();
    // A try under way asks for the last one when it is back; else it starts here.
    if (!m_roundRunning && handedInPending()) {
        m_lastRoundAsked = true;
        startRound(quitLockWait);
    }
    // Bounded: a try waits for another program's lock at most attemptLockWait, the last one
    // quitLockWait, and background work lets the user's writes in first.
    m_worker.close(platform::SerialStore::Close::drain);
    logOrphaned();
    if (!m_pending.isEmpty())
        logWarning(QStringLiteral("%1 typed text(s) not stored at quit; kept in %2 for the next start")
                       .arg(m_pending.size())
                       .arg(m_draftFile));
}

std::optional<QString> MemoSaves::takeUnreadableNotice()
{
    Q_ASSERT(isGuiThread());
    return std::exchange(m_unreadableNotice, std::nullopt);
}

// ---- Worker ---------------------------------------------------------------------------------

MemoSaves::Round MemoSaves::storeRound(const storage::SourceRepository &repository,
                                       const storage::WikiRepository *wikis, const QList<Draft> &drafts,
                                       qsizetype toTry, const QString &draftFile, bool fileStuck,
                                       std::chrono::milliseconds lockWait, RoundState &state, bool last)
{
    // The user waits for this: it goes before background writes waiting for the database.
    const platform::WorkPriorityScope user(platform::WorkPriority::interactive);
    const auto started = std::chrono::steady_clock::now();
    const storage::DatabaseQueue::LockWaitDeadline deadline(started + lockWait);
    qsizetype next = 0;
    // The first draft always has its try; another one while the round's time lasts and no quit
    // stopped it.
    const auto budget = last ? lastRoundBudget : roundBudget;
    const auto goesOn = [&] {
        return next == 0 || ((last || !state.stop.load()) && std::chrono::steady_clock::now() - started < budget);
    };
    QList<Stored> results; // of drafts[0, next)
    while (next < toTry && goesOn()) {
        if (drafts.at(next).kind == Kind::wikiPage) {
            results.append(storeWikiPage(wikis, drafts.at(next)));
            ++next;
            continue;
        }
        // Memo rows a batch to a transaction: a commit each would spend the round waiting for
        // the disk, one for the whole round would hold the database from everyone else.
        const qsizetype from = next;
        QList<Stored> rows;
        const auto written = repository.dbQueue().write([&](storage::SqlConnection &db) {
            const auto batchStarted = std::chrono::steady_clock::now();
            do {
                rows.append(storeRow(db, drafts.at(next)));
                ++next;
            } while (next < toTry && drafts.at(next).kind != Kind::wikiPage && goesOn()
                     && std::chrono::steady_clock::now() - batchStarted < batchBudget);
        });
        if (written.ok()) {
            results += rows;
            continue;
        }
        // What kept this write out (another program's lock past the wait, a full disk) keeps the
        // rest out too: they are tried again later, all together.
        for (next = from; next < toTry; ++next)
            results.append(Stored{written.error().description(), false});
    }

    Round round;
    round.cut = next < toTry;
    QList<Draft> unstored;
    QList<Draft> orphaned;
    QList<qsizetype> orphanedOutcomes;
    for (qsizetype at = 0; at < next; ++at) {
        const Draft &draft = drafts.at(at);
        Stored &stored = results[at];
        if (stored.failure)
            unstored.append(draft);
        else if (stored.recordGone) {
            orphaned.append(draft);
            orphanedOutcomes.append(round.outcomes.size());
        } else if (draft.kind == Kind::newMemo)
            platform::EventBus::instance().post(events::sourceSaved, {{events::keys::id, draft.id}});
        round.outcomes.append({draft, std::move(stored.failure)});
    }
    // Texts that cannot be kept beside stay pending, and in the draft file.
    if (!orphaned.isEmpty()) {
        if (const std::optional<QString> failure = keepOrphaned(draftFile, state, orphaned)) {
            unstored += orphaned;
            for (const qsizetype at : orphanedOutcomes)
                round.outcomes[at].failure = failure;
        } else {
            round.orphaned = int(orphaned.size());
            round.orphanedFile = state.orphanedFile;
        }
    }
    // What is left for a later round stays in the file with what this one could not store.
    unstored += drafts.mid(next);
    if (!fileStuck)
        keep(draftFile, unstored);
    else if (!unstored.isEmpty())
        logWarning(QStringLiteral("%1 typed text(s) not stored and not kept in %2: the unreadable file there "
                                  "could not be set aside")
                       .arg(unstored.size())
                       .arg(draftFile));
    return round;
}

MemoSaves::Stored MemoSaves::storeWikiPage(const storage::WikiRepository *wikis, const Draft &draft)
{
    const auto failed = [](const QString &reason) { return Stored{reason, false}; };
    if (!wikis)
        return failed(QStringLiteral("no wiki repository to store the page through")); // never in the program
    const auto row = wikis->dbQueue().read(
        [&](storage::SqlConnection &db) { return storage::WikiRepository::wiki(db, draft.id); });
    if (!row.ok())
        return failed(row.error().description());
    if (!row.value())
        return Stored{std::nullopt, true};
    // The page's own hand save: a revision, marked as edited by hand. The same text stored
    // again (a kill before the file's rewrite) makes no second revision.
    storage::Wiki page = *row.value();
    const auto written = wikis->writeMarkdown(draft.text, page, storage::WikiRevisionReason::edit, true);
    if (!written.ok())
        return failed(written.error().description());
    platform::EventBus::instance().post(events::wikiUpdated, {{events::keys::id, draft.id}});
    return {};
}

MemoSaves::Stored MemoSaves::storeRow(storage::SqlConnection &db, const Draft &draft)
{
    // A failure takes back this draft's statements only; the others of the transaction stay.
    db.executeScript(QStringLiteral("SAVEPOINT draft"));
    try {
        Stored stored;
        if (draft.kind == Kind::memo) {
            // The content column only; a memo deleted meanwhile changes no row.
            storage::SourceRepository::setContent(db, draft.id, draft.text);
            stored.recordGone = db.changes() == 0;
        } else if (storeNewMemo(db, draft) && draft.folder) {
            // Filing is best effort, as the tab's own save does: the memo is stored either way.
            db.executeScript(QStringLiteral("SAVEPOINT folder"));
            try {
                storage::SourceRepository::setFolder(db, draft.id, draft.folder);
                db.executeScript(QStringLiteral("RELEASE folder"));
            } catch (const storage::DatabaseError &error) {
                db.executeScript(QStringLiteral("ROLLBACK TO folder; RELEASE folder"));
                logWarning(QStringLiteral("Filing memo %1 in its folder failed: %2").arg(draft.id, error.description()));
            }
        }
        db.executeScript(QStringLiteral("RELEASE draft"));
        return stored;
    } catch (const storage::DatabaseError &error) {
        try {
            db.executeScript(QStringLiteral("ROLLBACK TO draft; RELEASE draft"));
        } catch (const storage::DatabaseError &) {
            throw error; // the failure ended the whole transaction: the batch fails for it
        }
        return Stored{error.description(), false};
    }
}

bool MemoSaves::storeNewMemo(storage::SqlConnection &db, const Draft &draft)
{
    // Under the id the tab gave it: stored again, it is the same memo with the same text.
    if (std::optional<storage::Source> stored = storage::SourceRepository::source(db, draft.id)) {
        if (!draft.quote && !draft.screenshot) {
            storage::SourceRepository::setContent(db, draft.id, draft.text);
            return false;
        }
        // A quoted memo keeps its quote, a screenshot its picture: the text is the user's note on
        // it.
        stored->userNote = draft.text.isEmpty() ? std::nullopt : std::optional(draft.text);
        stored->save(db);
        return false;
    }
    storage::Source memo;
    memo.id = draft.id;
    if (draft.quote) {
        memo.type = storage::SourceType::selectedText;
        memo.content = draft.quote->content;
        takeOrigin(memo, *draft.quote, draft.text);
    } else if (draft.screenshot) {
        memo.type = storage::SourceType::screenshot;
        memo.screenshotPath = draft.screenshot->path;
        takeOrigin(memo, *draft.screenshot, draft.text);
    } else {
        memo.type = storage::SourceType::note;
        memo.content = draft.text;
    }
    memo.capturedAt = draft.capturedAt.isValid() ? draft.capturedAt : storage::recordrow::now();
    memo.createdAt = memo.capturedAt;
    memo.save(db);
    return true;
}

MemoSaves::Decoded MemoSaves::decode(const QJsonObject &document, QList<Draft> &drafts,
                                     const storage::DataLocations &locations)
{
    Decoded decoded;
    int &unreadable = decoded.unreadable;
    for (const FileArray &array : fileArrays) {
        const QJsonValue listed = document.value(array.arrayKey);
        if (listed.isUndefined())
            continue;
        if (!listed.isArray()) {
            ++unreadable;
            continue;
        }
        for (const QJsonValue &value : listed.toArray()) {
            const QJsonObject entry = value.toObject();
            Draft draft{array.kind, entry.value(array.idKey).toString(), entry.value(textKey).toString(),
                        std::nullopt, {}, std::nullopt, std::nullopt};
            if (draft.id.isEmpty() || !entry.value(textKey).isString()) {
                ++unreadable;
                continue;
            }
            if (entry.value(folderKey).isString())
                draft.folder = entry.value(folderKey).toString();
            if (entry.contains(capturedAtKey))
                draft.capturedAt = keptTime(entry.value(capturedAtKey));
            if (const QJsonValue quote = entry.value(quoteKey); quote.isObject()) {
                const QJsonObject fields = quote.toObject();
                Quote kept{fields.value(quoteContentKey).toString(), std::nullopt, std::nullopt, std::nullopt};
                readOrigin(fields, kept);
                draft.quote = kept;
            }
            if (const QJsonValue screenshot = entry.value(screenshotKey); screenshot.isObject()) {
                const QJsonObject fields = screenshot.toObject();
                // A screenshot without its file is nothing to store.
                if (!fields.value(screenshotPathKey).isString()) {
                    ++unreadable;
                    continue;
                }
                // Its memo would show, and its deletion remove, whatever file the path names.
                if (!locations.resolveInside(fields.value(screenshotPathKey).toString())) {
                    ++unreadable;
                    ++decoded.outside;
                    continue;
                }
                Screenshot kept{fields.value(screenshotPathKey).toString(), std::nullopt, std::nullopt, std::nullopt};
                readOrigin(fields, kept);
                draft.screenshot = kept;
            }
            drafts.append(draft);
        }
    }
    return decoded;
}

QByteArray MemoSaves::encode(const QList<Draft> &drafts)
{
    QJsonObject document;
    for (const FileArray &array : fileArrays) {
        QJsonArray entries;
        for (const Draft &draft : drafts) {
            if (draft.kind != array.kind)
                continue;
            QJsonObject entry{{array.idKey, draft.id}, {textKey, draft.text}};
            if (draft.folder)
                entry.insert(folderKey, *draft.folder);
            if (draft.capturedAt.isValid())
                entry.insert(capturedAtKey, double(draft.capturedAt.toMSecsSinceEpoch()));
            if (draft.quote) {
                QJsonObject quote{{quoteContentKey, draft.quote->content}};
                writeOrigin(*draft.quote, quote);
                entry.insert(quoteKey, quote);
            }
            if (draft.screenshot) {
                QJsonObject screenshot{{screenshotPathKey, draft.screenshot->path}};
                writeOrigin(*draft.screenshot, screenshot);
                entry.insert(screenshotKey, screenshot);
            }
            entries.append(entry);
        }
        if (!entries.isEmpty() || array.kind == Kind::memo)
            document.insert(array.arrayKey, entries);
    }
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

MemoSaves::Kept MemoSaves::readKept(const QString &draftFile, const storage::DataLocations &locations)
{
    Kept kept;
    const platform::RegularFileRead read = platform::readRegularFile(draftFile, draftFileByteLimit);
    if (read.outcome == platform::RegularFileRead::Outcome::missing)
        return kept;
    QString problem = read.reason;
    if (read.isRead()) {
        QJsonParseError parsed;
        const QJsonDocument document = QJsonDocument::fromJson(read.bytes, &parsed);
        if (parsed.error != QJsonParseError::NoError)
            problem = parsed.errorString();
        else if (!document.isObject())
            problem = QStringLiteral("not a JSON object");
        else if (const Decoded decoded = decode(document.object(), kept.drafts, locations); decoded.unreadable > 0)
            problem = decoded.outside > 0 ? QStringLiteral("%1 unreadable entries, %2 of them naming a file outside the "
                                                           "data folder")
                                                .arg(decoded.unreadable)
                                                .arg(decoded.outside)
                                          : QStringLiteral("%1 unreadable entries").arg(decoded.unreadable);
        else
            return kept;
    }
    // Rewriting it would lose what could not be read, and another program may have put it there:
    // it goes aside, as it is, link or pipe alike.
    QString error;
    kept.setAsideTo = platform::moveAsideDated(draftFile, unreadableLabel, &error);
    if (kept.setAsideTo.isEmpty()) {
        kept.stuck = true;
        logWarning(QStringLiteral("Kept memo texts unreadable at %1 (%2) and not set aside (%3): left as they are")
                       .arg(draftFile, problem, error));
    } else {
        logWarning(QStringLiteral("Kept memo texts unreadable (%1): set aside as %2; %3 text(s) read from them")
                       .arg(problem, kept.setAsideTo)
                       .arg(kept.drafts.size()));
    }
    return kept;
}

void MemoSaves::keep(const QString &draftFile, const QList<Draft> &drafts)
{
    if (drafts.isEmpty()) {
        if (storage::somethingExistsAt(draftFile) && !QFile::remove(draftFile))
            logWarning(QStringLiteral("Could not remove the kept memo texts at %1").arg(draftFile));
        return;
    }
    // A write that runs out of room leaves the texts kept before as they were; a link put at the
    // file's place is replaced, never written through.
    if (const auto written = storage::writeFileAtomically(draftFile, encode(drafts), storage::LinkAtPath::replaced);
        !written)
        logWarning(QStringLiteral("Could not keep %1 unsaved memo text(s): %2")
                       .arg(drafts.size())
                       .arg(written.error().description()));
}

std::optional<QString> MemoSaves::keepOrphaned(const QString &draftFile, RoundState &state,
                                               const QList<Draft> &drafts)
{
    // One file a run, rewritten whole: the rounds of a large draft file make no pile of files.
    if (state.orphanedFile.isEmpty())
        state.orphanedFile = platform::freeDatedName(draftFile, orphanedLabel);
    const QList<Draft> all = state.orphaned + drafts;
    if (const auto written = storage::writeFileAtomically(state.orphanedFile, encode(all), storage::LinkAtPath::replaced);
        !written) {
        logWarning(QStringLiteral("Could not keep %1 typed text(s) of deleted memos or pages: %2")
                       .arg(drafts.size())
                       .arg(written.error().description()));
        return written.error().description();
    }
    state.orphaned = all;
    return std::nullopt;
}

} // namespace quorlin::app
