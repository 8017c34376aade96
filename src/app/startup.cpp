#include "app/startup.h"

#include "app/appstate.h"
#include "app/browseropener.h"
#include "platform/log.h"
#include "platform/workpool.h"
#include "platform/workwaits.h"
#include "search/embeddingservice.h"
#include "services/authcontroller.h"
#include "services/diagnosticsreporter.h"
#include "services/usagestats.h"
#include "storage/appdatabase.h"
#include "storage/databaseintegrity.h"
#include "storage/revisionfiles.h"
#include "storage/sourcerevision.h"
#include "storage/wikirevision.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>
#include <stop_token>

namespace quorlin::app {

namespace {

// A process stopped between removing a snapshot file and its row leaves a revision that
// cannot be opened; nothing else writes yet, so such rows can go before the history shows them.
void forgetRevisionsWithoutSnapshots(storage::AppDatabase &database, const QString &dataRoot)
{
    for (QLatin1String table : {storage::SourceRevision::tableName, storage::WikiRevision::tableName}) {
        const auto removed =
            storage::removeRevisionsWithoutSnapshots(database.dbQueue(), table, dataRoot);
        if (!removed)
            logWarning(QStringLiteral("Revisions without snapshot not checked in %1: %2")
                           .arg(table, removed.error().description()));
        else if (removed.value() > 0)
            logInfo(QStringLiteral("Removed %1 %2 rows whose snapshot file is gone")
                        .arg(removed.value())
                        .arg(table));
    }
}

using DamageFound = std::optional<storage::DatabaseError>;

// The quick check's run, shared by its start, its worker and the database's stop hook.
struct IntegrityCheckRun {
    std::mutex mutex;
    QPromise<DamageFound> found;
    std::stop_source stop;
    bool started = false; // guarded by mutex; also set by a stop that came first
    QFuture<void> worker; // guarded by mutex
};

DamageFound runIntegrityCheck(storage::DatabaseQueue &queue, std::stop_token stop)
{
    const auto checked = storage::checkDatabaseIntegrity(queue, std::move(stop));
    if (checked)
        return std::nullopt;
    if (!checked.error().isCorruption()) {
        logInfo(QStringLiteral("Database check did not run to its end: ") + checked.error().description());
        return std::nullopt;
    }
    logWarning(QStringLiteral("Database check found damage (the file stays in place): ")
               + checked.error().description());
    return checked.error();
}

// A page damaged on disk goes unseen by the opening, which reads only the schema; SQLite's quick
// check reads every page, off the GUI thread and aside the queue. Damage is only reported: the
// file is in use now, so nothing is moved while the program runs. Closing the database stops the
// check and waits for it, so the file is never closed under it; a check not begun by then never
// begins, and finds nothing.
std::function<void()> prepareIntegrityCheck(storage::AppDatabase &database, QFuture<DamageFound> *found)
{
    auto run = std::make_shared<IntegrityCheckRun>();
    run->found.start();
    *found = run->found.future();
    database.addStopHook([run] {
        QFuture<void> worker;
        {
            const std::lock_guard lock(run->mutex);
            run->stop.request_stop();
            if (!run->started) {
                run->started = true;
                run->found.addResult(DamageFound());
                run->found.finish();
            }
            worker = run->worker;
        }
        platform::waitForFuture(worker);
    });
    return [run, queue = &database.dbQueue()] {
        const std::lock_guard lock(run->mutex);
        if (run->started)
            return;
        run->started = true;
        // On the work pool, not in the background: where the file keeps no write-ahead log the
        // check holds the database's writes until it ends, and a slower check would hold them
        // longer.
        run->worker = QtConcurrent::run(&platform::workPool(), [run, queue] {
            run->found.addResult(runIntegrityCheck(*queue, run->stop.get_token()));
            run->found.finish();
        });
    };
}

// Whether an alert reaches anybody: a real screen, not the offscreen or minimal platform of a
// headless run.
bool canShowAlerts()
{
    const QString platform = QGuiApplication::platformName();
    return QGuiApplication::primaryScreen() != nullptr && platform != QLatin1String("offscreen")
           && platform != QLatin1String("minimal");
}

} // namespace

namespace {

// The start-up alert, before any window: true when retryButton was pressed. The default button
// is retryButton unless otherIsDefault.
bool askBeforeTheWindow(QMessageBox::Icon icon, const QString &message, const QString &informative,
                        const std::optional<QString> &retryButton, const QString &otherButton,
                        bool otherIsDefault)
{
    // A modal alert on a platform that shows nothing would wait forever for its button, and
    // the process would never end.
    if (!canShowAlerts())
        return false;
    QMessageBox box(icon, QStringLiteral("Quorlin"), message);
    box.setInformativeText(informative);
    QAbstractButton *retry = retryButton ? box.addButton(*retryButton, QMessageBox::AcceptRole) : nullptr;
    QPushButton *other = box.addButton(otherButton, retryButton ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    if (retry)
        box.setDefaultButton(otherIsDefault ? other : static_cast<QPushButton *>(retry));
    box.exec();
    return retry && box.clickedButton() == retry;
}

const QString retryText = QStringLiteral("다시 시도");

StartupNotice noRoomNotice()
{
    return {QStringLiteral("저장 공간이 가득 찼어요"),
            QStringLiteral("디스크에 남은 공간이 없어요. 메모는 읽을 수 있고, 저장은 공간이 생길 때까지 "
                           "기다려요. 저장 공간을 확인해 주세요."),
            QStringLiteral("열기"), retryText};
}

} // namespace

const QString EndingInstanceNotice::message = QStringLiteral("Quorlin이 아직 종료하는 중이에요…");
const QString EndingInstanceNotice::informative = QStringLiteral("종료가 끝나면 바로 창을 열어요.");

EndingInstanceNotice::EndingInstanceNotice() = default;
EndingInstanceNotice::~EndingInstanceNotice() = default;

void EndingInstanceNotice::show()
{
    if (!canShowAlerts())
        return;
    if (!m_box) {
        m_box = std::make_unique<QMessageBox>(QMessageBox::Information, QStringLiteral("Quorlin"), message);
        m_box->setInformativeText(informative);
        m_box->addButton(QStringLiteral("확인"), QMessageBox::AcceptRole);
        // The start goes on waiting behind it: nothing here blocks.
        m_box->setWindowModality(Qt::NonModal);
    }
    m_box->show();
}

void EndingInstanceNotice::hide()
{
    m_box.reset();
}

bool showStartupFailure(const StartupFailure &failure)
{
    return askBeforeTheWindow(QMessageBox::Critical, failure.message, failure.informative, failure.retryButton,
                              failure.button, false);
}

bool showStartupNotice(const StartupNotice &notice)
{
    // Reading is what the user came for: going on is the default.
    return askBeforeTheWindow(QMessageBox::Warning, notice.message, notice.informative, notice.retryButton,
                              notice.button, true);
}

QString lockedStorageInformativeText()
{
    return storage::DatabaseError::lockedText + QStringLiteral(" 기존 기록은 지우거나 옮기지 않았어요.");
}

QString fatalStorageInformativeText(bool movedAside, const std::optional<QString> &errorDescription)
{
    return QStringLiteral("저장소를 열지 못했어요. 디스크 여유 공간과 폴더 권한을 확인한 뒤 다시 열어 "
                          "주세요. ")
           + (movedAside ? QStringLiteral("망가진 파일은 옆에 옮겨 두었어요.")
                         : QStringLiteral("기존 기록은 지우거나 옮기지 않았어요."))
           + QStringLiteral("\n\n") + errorDescription.value_or(QString());
}

Result<StartedApp, StartupFailure> makeAppState(const storage::DataLocations &locations)
{
    // Migrates, or sets a damaged file aside and starts a fresh one; only a database that
    // cannot be opened at all stops the program.
    auto opening = storage::AppDatabase::openDatabaseRecovering(locations);
    if (!opening.database) {
        const std::optional<QString> reason =
            opening.error ? std::optional<QString>(opening.error->description()) : std::nullopt;
        // A lock is nobody's fault and no damage: the user may try again once the other
        // program lets go.
        if (opening.error && opening.error->isLocked() && opening.movedAsideTo.isEmpty()) {
            logWarning(QStringLiteral("Cannot open the database, another program holds it: ")
                       + opening.error->message());
            return fail(StartupFailure{QStringLiteral("Quorlin 를 열 수 없어요"),
                                       lockedStorageInformativeText(), QStringLiteral("종료"), 1, retryText});
        }
        // Not even the file itself could be made or read without room: trying again once room
        // has been made may help.
        const bool noRoom = opening.error && opening.error->isFull();
        logWarning(QStringLiteral("Cannot open the database, quitting: ") + reason.value_or(QString()));
        return fail(StartupFailure{QStringLiteral("Quorlin 를 열 수 없어요"),
                                   fatalStorageInformativeText(!opening.movedAsideTo.isEmpty(), reason),
                                   QStringLiteral("종료"), 1,
                                   noRoom ? std::optional<QString>(retryText) : std::nullopt});
    }
    StartedApp started;
    started.damagedDatabaseLocation = opening.movedAsideTo;
    storage::AppDatabase &database = *opening.database;
    forgetRevisionsWithoutSnapshots(database, locations.dataRoot());
    if (database.isShortOfSpace()) {
        logWarning(QStringLiteral("The disk has no room: the library is read, saves wait for space"));
        started.notice = noRoomNotice();
        // No connection beside the queue's can read a file held alone: the check would only
        // wait out the lock, and the quit with it.
        started.checkDatabase = [] {};
        QPromise<DamageFound> none;
        none.start();
        none.addResult(DamageFound());
        none.finish();
        started.databaseDamageFound = none.future();
    } else {
        started.checkDatabase = prepareIntegrityCheck(database, &started.databaseDamageFound);
    }
    // The counters and the report outbox live in the support folder of these locations.
    started.usage = services::UsageStats::inSupportFolder(locations.supportDirectory());
    started.diagnostics = services::DiagnosticsReporter::inSupportFolder(locations.supportDirectory());

    auto embeddingService = std::make_unique<search::EmbeddingService>(locations.modelsDirectory());
    auto auth = std::make_unique<services::AuthController>(
        services::BackendConfig::current(),
        [](const QUrl &url, std::function<void(bool)> done) { openInBrowser(url, std::move(done)); });
    started.state = std::make_unique<AppState>(std::move(opening.database), locations,
                                               std::move(embeddingService), std::move(auth),
                                               started.usage->recorder());
    logInfo(QStringLiteral("Start-up finished"));
    return started;
}

} // namespace quorlin::app
