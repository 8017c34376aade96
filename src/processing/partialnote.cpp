/*
 * Stores the finished parts of a note as a small JSON file and reads them back. Saving and loading
 * derive the file's path from the same function, which refuses ids that are unfit as file names,
 * so a refused id is neither read, written nor deleted. Loading treats each problem as having no
 * stored note, while saving logs its failures. The fingerprint is only carried along here;
 * comparing it with the current input is left to the caller.
 */
#include "processing/partialnote.h"

#include "platform/log.h"
#include "storage/markdownfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace quorlin::processing {

namespace {

// Encoding and decoding share these keys. Renaming one makes files already on disk decode to
// nothing.
const QString fingerprintKey = QStringLiteral("fingerprint");
const QString bodiesKey = QStringLiteral("bodies");
const QString summariesKey = QStringLiteral("summaries");

std::optional<QStringList> stringList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &element : value.toArray()) {
        // One wrong element rejects the whole list. Skipping it would shift the later entries,
        // whose position is their part number.
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

} // namespace

std::optional<QString> partialNotePath(const QString &notesFolder, const QString &sourceId)
{
    // The id becomes a file name: nothing in it may point elsewhere.
    if (sourceId.isEmpty() || sourceId.startsWith(QLatin1Char('.')) ||
        sourceId.contains(QLatin1Char('/')) || sourceId.contains(QLatin1Char('\\')) ||
        sourceId.contains(QChar(0)))
        return std::nullopt;
    return QDir(notesFolder).filePath(sourceId + QStringLiteral(".partial.json"));
}

QString partialNoteFingerprint(const QString &header, const QStringList &parts)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(header.toUtf8());
    for (const QString &part : parts) {
        hash.addData(part.toUtf8());
        // The zero byte ends each part, so moving text across a boundary changes the hash: {"ab",
        // "c"} and {"a", "bc"} would otherwise feed the same bytes. The explicit length 1 is
        // needed for the view to include the zero byte.
        hash.addData(QByteArrayView("\0", 1));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QByteArray encodePartialNote(const PartialNote &note)
{
    const QJsonObject object{
        {fingerprintKey, note.fingerprint},
        {bodiesKey, QJsonArray::fromStringList(note.bodies)},
        {summariesKey, QJsonArray::fromStringList(note.summaries)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<PartialNote> decodePartialNote(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // A missing key gives an undefined value, which is neither a string nor an array, so the check
    // below covers absent keys and wrong types alike.
    const QJsonValue fingerprint = object.value(fingerprintKey);
    std::optional<QStringList> bodies = stringList(object.value(bodiesKey));
    std::optional<QStringList> summaries = stringList(object.value(summariesKey));
    if (!fingerprint.isString() || !bodies || !summaries)
        return std::nullopt;
    return PartialNote{fingerprint.toString(), std::move(*bodies), std::move(*summaries)};
}

std::optional<PartialNote> loadPartialNote(const QString &notesFolder, const QString &sourceId)
{
    const std::optional<QString> path = partialNotePath(notesFolder, sourceId);
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decodePartialNote(file.readAll());
}

void savePartialNote(const PartialNote &note, const QString &notesFolder, const QString &sourceId)
{
    // Returns void, which lets each step below log and leave the function in one statement.
    const auto failed = [&sourceId](const QString &reason) {
        logWarning(QStringLiteral("중간 결과를 저장하지 못했습니다 ") + sourceId +
                   QStringLiteral(": ") + reason);
    };
    const std::optional<QString> path = partialNotePath(notesFolder, sourceId);
    if (!path)
        return failed(QStringLiteral("the source id cannot name a file"));
    // mkpath also succeeds when the folder already exists, so this can run before every save.
    if (!QDir().mkpath(notesFolder))
        return failed(QStringLiteral("the folder %1 could not be created").arg(notesFolder));

    if (const auto written = storage::writeFileAtomically(*path, encodePartialNote(note)); !written)
        return failed(written.error().description());
}

void removePartialNote(const QString &notesFolder, const QString &sourceId)
{
    // A refused id yields no path, and then nothing is deleted.
    if (const std::optional<QString> path = partialNotePath(notesFolder, sourceId))
        QFile::remove(*path);
}

} // namespace quorlin::processing
