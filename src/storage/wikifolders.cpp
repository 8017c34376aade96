#include "storage/wikifolders.h"

#include "platform/log.h"
#include "storage/databasequeue.h"
#include "markdown/markdownsyntax.h"
#include "storage/filenames.h"
#include "storage/markdownfiles.h"
#include "storage/notefilewriter.h"
#include "storage/recordrow.h"
#include "storage/sqlconnection.h"
#include "storage/wikipagefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace quorlin::storage {
namespace {

bool isLineBreakOrNul(QChar c)
{
    return c == QChar(0) || c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029)
           || c == QChar(0x85) || c == QChar(0x0B) || c == QChar(0x0C);
}

} // namespace

QString trimmedWikiFolderName(const QString &typed)
{
    // Spaces and tabs only: a line break is kept, and then refused.
    return markdown::trimmedSpacesAndTabs(typed);
}

std::optional<WikiFolderNameProblem> wikiFolderNameProblem(const QString &typed)
{
    const QString name = trimmedWikiFolderName(typed);
    if (name.isEmpty())
        return WikiFolderNameProblem::empty;
    if (name == u"." || name == u"..")
        return WikiFolderNameProblem::dotName;
    for (QChar c : name) {
        if (c == u'/' || c == u'\\')
            return WikiFolderNameProblem::separator;
        if (isLineBreakOrNul(c))
            return WikiFolderNameProblem::lineOrNul;
    }
    if (name.startsWith(u'.'))
        return WikiFolderNameProblem::leadingDot;
    return std::nullopt;
}

QStringList WikiFolders::distinctFolders(SqlConnection &db)
{
    QStringList folders;
    for (const QVariantMap &row : db.queryAll(QStringLiteral("SELECT DISTINCT folder FROM wiki\n"
                                                             "WHERE folder IS NOT NULL AND folder <> ''")))
        folders.append(recordrow::text(row, Wiki::Columns::folder));
    return folders;
}

Result<void, StorageError> WikiFolders::setFolder(const std::optional<QString> &folder,
                                                     Wiki &wiki) const
{
    std::optional<QString> target;
    if (folder) {
        // Blank means out of every folder; any other refused name changes nothing.
        const std::optional<WikiFolderNameProblem> problem = wikiFolderNameProblem(*folder);
        if (problem && *problem != WikiFolderNameProblem::empty)
            return fail(StorageError::folderName(*problem));
        if (!problem)
            target = trimmedWikiFolderName(*folder);
    }
    // The stored row, not the caller's copy, decides the file and is what gets written: a copy
    // read before a rebuild or an edit would put its old path, status or edited flag back.
    struct StoredPage {
        Wiki row;
        bool fileIsAnotherPages = false;
    };
    auto read = m_repository.dbQueue().read([&](SqlConnection &db) -> std::optional<StoredPage> {
        std::optional<Wiki> row = WikiRepository::wiki(db, wiki.id);
        if (!row)
            return std::nullopt;
        // A file another page's row names holds that page's text: the row moves alone.
        const bool claimed = row->markdownPath && isAnotherPagesFile(db, row->id, *row->markdownPath);
        return StoredPage{*row, claimed};
    });
    if (!read)
        return fail(StorageError(read.error()));
    if (!read.value())
        return fail(StorageError(DatabaseError::notFound(QStringLiteral("no wiki page ") + wiki.id)));
    const Wiki &stored = read.value()->row;
    const bool fileIsAnotherPages = read.value()->fileIsAnotherPages;

    // An empty stored folder means no folder as well.
    const std::optional<QString> current =
        stored.folder && !stored.folder->isEmpty() ? stored.folder : std::nullopt;
    if (target == current)
        return {};

    Wiki value = stored;
    value.folder = target;
    // Only the placement columns are written, so what others stored since stays.
    const auto storePlacement = [&](SqlConnection &db, bool fileMoved) {
        using C = Wiki::Columns;
        QList<QLatin1String> columns{C::folder, C::updatedAt};
        if (fileMoved)
            columns.append(C::markdownPath);
        if (!WikiRepository::updateColumns(db, value, columns))
            throw DatabaseError::notFound(QStringLiteral("no wiki page ") + value.id);
    };
    const auto save = [&]() -> Result<void, StorageError> {
        value.updatedAt = recordrow::now();
        auto saved = m_repository.dbQueue().write([&](SqlConnection &db) { storePlacement(db, false); });
        if (!saved)
            return fail(StorageError(saved.error()));
        wiki = value;
        return {};
    };

    const QString oldFile = stored.markdownPath && !fileIsAnotherPages
                                ? QDir::cleanPath(m_repository.locations().resolve(*stored.markdownPath))
                                : QString();
    const std::optional<QString> text =
        oldFile.isEmpty() ? std::nullopt : readUtf8File(oldFile);
    // No readable file: the page changes folder in the database only.
    if (!text)
        return save();

    const QString targetFolder = m_repository.locations().wikiFolder(target.value_or(QString()));
    if (!QDir().mkpath(targetFolder))
        return fail(StorageError::file(targetFolder, QStringLiteral("cannot create the folder")));
    const QString file = pickFreeMarkdownFile(targetFolder, wikiPageFileBaseName(stored), oldFile);
    if (file == oldFile)
        return save();

    value.markdownPath = m_repository.locations().storedPath(file);
    value.updatedAt = recordrow::now();
    auto moved = NoteFileWriter(m_repository.dbQueue(), m_repository.locations())
                     .relocate(oldFile, file, {}, [&](SqlConnection &db) { storePlacement(db, true); });
    if (!moved)
        return moved;
    wiki = value;
    removeEmptyFolders();
    return {};
}

Result<void, StorageError> WikiFolders::renameFolder(const QString &oldName,
                                                        const QString &newName) const
{
    if (const auto problem = wikiFolderNameProblem(newName))
        return fail(StorageError::folderName(*problem));
    const QString target = trimmedWikiFolderName(newName);
    if (target == oldName)
        return {};
    auto pages = m_repository.dbQueue().read([](SqlConnection &db) { return WikiRepository::fetchAll(db); });
    if (!pages)
        return fail(StorageError(pages.error()));
    for (Wiki &page : pages.value()) {
        if (page.folder != oldName)
            continue;
        if (auto moved = setFolder(target, page); !moved)
            return moved;
    }
    return {};
}

Result<void, StorageError> WikiFolders::removeFolder(const QString &name) const
{
    auto pages = m_repository.dbQueue().read([](SqlConnection &db) { return WikiRepository::fetchAll(db); });
    if (!pages)
        return fail(StorageError(pages.error()));
    for (Wiki &page : pages.value()) {
        if (page.folder != name)
            continue;
        if (auto moved = setFolder(std::nullopt, page); !moved)
            return moved;
    }
    return {};
}

void WikiFolders::removeEmptyFolders() const
{
    auto folders = m_repository.dbQueue().read([](SqlConnection &db) { return distinctFolders(db); });
    if (!folders)
        return;
    // Stored values, not their cleaned disk names: an empty "a b" on disk whose page stores
    // "a/b" goes.
    const QSet<QString> inUse(folders->cbegin(), folders->cend());
    const QDir wiki(m_repository.locations().wikiDirectory());
    if (!wiki.exists())
        return;
    const QFileInfoList entries =
        wiki.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A link to a folder elsewhere is not ours to empty.
        if (inUse.contains(entry.fileName()) || !entry.isDir() || entry.isSymLink())
            continue;
        QDir folder(entry.filePath());
        QStringList names =
            folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral(".DS_Store"));
        if (names.isEmpty())
            folder.removeRecursively();
    }
}

void WikiFolders::renameFilesByTitle() const
{
    auto pages = m_repository.dbQueue().read([](SqlConnection &db) { return WikiRepository::fetchAll(db); });
    if (!pages)
        return;
    int renamed = 0;
    for (Wiki page : pages.value()) {
        if (!page.markdownPath)
            continue;
        const QString oldFile = QDir::cleanPath(m_repository.locations().resolve(*page.markdownPath));
        if (!QFileInfo::exists(oldFile))
            continue;
        // A file another page's row names too is left where it is.
        const auto claimed = m_repository.dbQueue().read([&](SqlConnection &db) {
            return isAnotherPagesFile(db, page.id, *page.markdownPath);
        });
        if (!claimed || claimed.value())
            continue;
        const std::optional<QString> name = cleanFolderName(page.title);
        if (!name)
            continue;
        const QString targetFolder = m_repository.locations().wikiFolder(page.folder.value_or(QString()));
        QDir().mkpath(targetFolder);
        const QString file = pickFreeMarkdownFile(targetFolder, *name, oldFile);
        if (file == oldFile)
            continue;
        const std::optional<QString> text = readUtf8File(oldFile);
        if (!text)
            continue;

        page.markdownPath = m_repository.locations().storedPath(file);
        page.updatedAt = recordrow::now();
        auto outcome = NoteFileWriter(m_repository.dbQueue(), m_repository.locations())
                           .relocate(oldFile, file, {}, [&](SqlConnection &db) { page.save(db); });
        if (outcome)
            ++renamed;
        else
            logWarning(QStringLiteral("Wiki rename failed for %1: %2")
                           .arg(page.id, outcome.error().description()));
    }
    if (renamed > 0)
        logInfo(QStringLiteral("Renamed %1 wiki file(s) by title").arg(renamed));
}

} // namespace quorlin::storage
