#include "app/memosaves.h"

#include "platform/log.h"
#include "platform/threading.h"
#include "platform/workpriority.h"
#include "storage/databasequeue.h"
#include "storage/markdownfiles.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorlin::app {

namespace {

const QString draftsKey = QStringLiteral("drafts");
const QString memoIdKey = QStringLiteral("memoId");
const QString textKey = QStringLiteral("text");

} // namespace

MemoSaves::MemoSaves(const storage::SourceRepository &repository, QString draftFile,
                     platform::DelayedCalls *delayedCalls, QObject *parent)
    : QObject(parent), m_repository(repository), m_draftFile(std::move(draftFile)),
      m_delayedCalls(delayedCalls ? *delayedCalls : platform::DelayedCalls::system())
{
    Q_ASSERT(isGuiThread());
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &MemoSaves::finishAtQuit);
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

void MemoSaves::save(const QString &memoId, const QString &text, AfterStored afterStored)
{
    Q_ASSERT(isGuiThread());
    if (!afterStored) {
        if (const auto older = m_pending.constFind(memoId); older != m_pending.constEnd())
            afterStored = older->afterStored;
    }
    m_pending.insert(memoId, {text, std::nullopt, std::move(afterStored)});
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
    if (pending != m_pending.end() && pending->text == text)
        pending->afterStored = std::move(afterStored);
}

std::optional<QString> MemoSaves::pendingText(const QString &memoId) const
{
    const auto found = m_pending.constFind(memoId);
    return found == m_pending.constEnd() ? std::nullopt : std::optional<QString>(found->text);
}

std::optional<QString> MemoSaves::failure(const QString &memoId) const
{
    const auto found = m_pending.constFind(memoId);
    return found == m_pending.constEnd() ? std::nullopt : found->failure;
}

void MemoSaves::restoreKept()
{
    m_roundRunning = true;
    m_worker.run([file = m_draftFile] { return readKept(file); },
                 [this](const QList<Draft> &kept) {
                     m_roundRunning = false;
                     for (const Draft &draft : kept) {
                         if (!m_pending.contains(draft.memoId))
                             m_pending.insert(draft.memoId, {draft.text, std::nullopt, {}});
                     }
                     if (!kept.isEmpty()) {
                         logInfo(QStringLiteral("Storing %1 memo text(s) kept at the last quit").arg(kept.size()));
                         m_again = true;
                     }
                     continueAfterRound();
                 });
}

void MemoSaves::startRound(std::chrono::milliseconds lockWait)
{
    cancelRetry();
    m_again = false;
    QList<Draft> drafts;
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it)
        drafts.append({it.key(), it->text});
    m_roundRunning = true;
    m_worker.run([repository = &m_repository, drafts, file = m_draftFile,
                  lockWait] { return storeRound(*repository, drafts, file, lockWait); },
                 [this](const QList<Outcome> &outcomes) { finishRound(outcomes); });
}

void MemoSaves::finishRound(const QList<Outcome> &outcomes)
{
    m_roundRunning = false;
    for (const Outcome &outcome : outcomes) {
        const auto pending = m_pending.find(outcome.memoId);
        const bool current = pending != m_pending.end() && pending->text == outcome.text;
        if (!outcome.failure) {
            AfterStored follow;
            if (current) {
                follow = std::move(pending->afterStored);
                m_pending.erase(pending);
            }
            Q_EMIT stored(outcome.memoId, outcome.text);
            if (follow)
                follow(outcome.text);
        } else {
            if (current)
                pending->failure = outcome.failure;
            logWarning(QStringLiteral("Note autosave failed for %1: %2; kept and tried again")
                           .arg(outcome.memoId, *outcome.failure));
            Q_EMIT failed(outcome.memoId, outcome.text, *outcome.failure);
        }
    }
    continueAfterRound();
}

void MemoSaves::continueAfterRound()
{
    if (m_quitting) {
        if (!m_lastRoundAsked && !m_pending.isEmpty()) {
            m_lastRoundAsked = true;
            startRound(quitLockWait);
        }
        return;
    }
    if (m_again && !m_pending.isEmpty())
        startRound(attemptLockWait);
    else if (!m_pending.isEmpty())
        scheduleRetry();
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
    cancelRetry();
    Q_EMIT collectDrafts();
    // A try under way asks for the last one when it is back; else it starts here.
    if (!m_roundRunning && !m_pending.isEmpty()) {
        m_lastRoundAsked = true;
        startRound(quitLockWait);
    }
    // Bounded: a try waits for another program's lock at most attemptLockWait, the last one
    // quitLockWait, and background work lets the user's writes in first.
    m_worker.close(platform::SerialStore::Close::drain);
    if (!m_pending.isEmpty())
        logWarning(QStringLiteral("%1 memo text(s) not stored at quit; kept in %2 for the next start")
                       .arg(m_pending.size())
                       .arg(m_draftFile));
}

// ---- Worker ---------------------------------------------------------------------------------

QList<MemoSaves::Outcome> MemoSaves::storeRound(const storage::SourceRepository &repository,
                                                const QList<Draft> &drafts, const QString &draftFile,
                                                std::chrono::milliseconds lockWait)
{
    // The user waits for this: it goes before background writes waiting for the database.
    const platform::WorkPriorityScope user(platform::WorkPriority::interactive);
    const storage::DatabaseQueue::LockWaitDeadline deadline(std::chrono::steady_clock::now() + lockWait);
    QList<Outcome> outcomes;
    QList<Draft> unstored;
    for (const Draft &draft : drafts) {
        // The content column only; a memo deleted meanwhile changes no row and is done with.
        const auto written = repository.dbQueue().write(
            [&](storage::SqlConnection &db) { storage::SourceRepository::setContent(db, draft.memoId, draft.text); });
        if (written.ok()) {
            outcomes.append({draft.memoId, draft.text, std::nullopt});
        } else {
            outcomes.append({draft.memoId, draft.text, written.error().description()});
            unstored.append(draft);
        }
    }
    keep(draftFile, unstored);
    return outcomes;
}

QList<MemoSaves::Draft> MemoSaves::readKept(const QString &draftFile)
{
    QFile file(draftFile);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        logWarning(QStringLiteral("Kept memo texts unreadable: %1").arg(file.errorString()));
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    QList<Draft> drafts;
    for (const QJsonValue &value : document.object().value(draftsKey).toArray()) {
        const QJsonObject entry = value.toObject();
        const QString memoId = entry.value(memoIdKey).toString();
        if (!memoId.isEmpty() && entry.value(textKey).isString())
            drafts.append({memoId, entry.value(textKey).toString()});
    }
    return drafts;
}

void MemoSaves::keep(const QString &draftFile, const QList<Draft> &drafts)
{
    if (drafts.isEmpty()) {
        if (QFile::exists(draftFile) && !QFile::remove(draftFile))
            logWarning(QStringLiteral("Could not remove the kept memo texts at %1").arg(draftFile));
        return;
    }
    QJsonArray entries;
    for (const Draft &draft : drafts)
        entries.append(QJsonObject{{memoIdKey, draft.memoId}, {textKey, draft.text}});
    // A write that runs out of room leaves the texts kept before as they were.
    if (const auto written = storage::writeFileAtomically(
            draftFile, QJsonDocument(QJsonObject{{draftsKey, entries}}).toJson(QJsonDocument::Compact));
        !written)
        logWarning(QStringLiteral("Could not keep %1 unsaved memo text(s): %2")
                       .arg(drafts.size())
                       .arg(written.error().description()));
}

} // namespace quorlin::app
