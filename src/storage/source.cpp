#include "storage/source.h"

#include "markdown/markdowntext.h"
#include "platform/enumnames.h"
#include "storage/filetypes.h"
#include "storage/imagemimetype.h"
#include "storage/markdownfiles.h"
#include "storage/recordrow.h"
#include "storage/sourcestatetable.h"

#include <algorithm>

namespace quorlin::storage {

namespace {

// Reads the column as text and maps it through fromName. A name that maps to nothing throws
// instead of falling back to a default, since a later save would then overwrite the stored value
// with that default.
template <typename Enum>
Enum decodeEnum(const QVariantMap &row, QLatin1String column,
                std::optional<Enum> (*fromName)(const QString &))
{
    const QString name = recordrow::text(row, column);
    const std::optional<Enum> value = fromName(name);
    if (!value)
        throw recordrow::decodingError(column, QStringLiteral("unknown value \"%1\"").arg(name));
    return *value;
}

// NULL gives nullopt, but only when the column is in the row: value() returns an empty QVariant
// for a missing key too, so contains() tells the two apart. A missing column goes on to
// recordrow::integer rather than passing for an absent number.
std::optional<qint64> optionalInteger(const QVariantMap &row, QLatin1String column)
{
    if (row.value(QString(column)).isNull() && row.contains(QString(column)))
        return std::nullopt;
    return recordrow::integer(row, column);
}

// The inverse of optionalInteger: nullopt becomes an empty QVariant, while a present 0 stays a
// number. Progress of 0 and no progress are therefore different in the row.
QVariant storedInteger(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// Whitespace alone counts as no text, so a title of "  " lets displayTitle go on to the summary.
bool hasText(const std::optional<QString> &value)
{
    return value && !value->trimmed().isEmpty();
}

// These names are what rows hold, so changing one makes rows that already store it unreadable. A
// new type needs a line here to be stored, read back and listed by allSourceTypes, whose order is
// the order of these lines.
const platform::EnumName<SourceType> sourceTypeNames[]{
    {SourceType::selectedText, QLatin1String("selectedText")},
    {SourceType::screenshot, QLatin1String("screenshot")},
    {SourceType::note, QLatin1String("note")},
    {SourceType::voice, QLatin1String("voice")},
    {SourceType::file, QLatin1String("file")},
};

// Stored names as well: processingStatusFromName accepts only these, and decodes() refuses a row
// holding any other text.
const platform::EnumName<ProcessingStatus> processingStatusNames[]{
    {ProcessingStatus::pending, QLatin1String("pending")},
    {ProcessingStatus::processing, QLatin1String("processing")},
    {ProcessingStatus::completed, QLatin1String("completed")},
    {ProcessingStatus::failed, QLatin1String("failed")},
};

} // namespace

QString sourceTypeName(SourceType type)
{
    return platform::enumName(sourceTypeNames, type);
}

// Built from the name table on the first call and kept for the life of the program, so the
// returned reference stays valid and later calls copy nothing.
const QList<SourceType> &allSourceTypes()
{
    // The name table lists every type, in order.
    static const QList<SourceType> types = [] {
        QList<SourceType> all;
        for (const auto &row : sourceTypeNames)
            all.append(row.value);
        return all;
    }();
    return types;
}

std::optional<SourceType> sourceTypeFromName(const QString &name)
{
    return platform::enumFromName(sourceTypeNames, name);
}

QString sourceTypeLabel(SourceType type)
{
    // No default case, so a compiler that checks enum switches can point out a type added without
    // a label. The empty string after the switch is reached only by a value outside the
    // enumeration.
    switch (type) {
    case SourceType::selectedText:
        return QStringLiteral("텍스트");
    case SourceType::screenshot:
        return QStringLiteral("스크린샷");
    case SourceType::note:
        return QStringLiteral("메모");
    case SourceType::voice:
        return QStringLiteral("음성");
    case SourceType::file:
        return QStringLiteral("파일");
    }
    return QString();
}

QString processingStatusName(ProcessingStatus status)
{
    return platform::enumName(processingStatusNames, status);
}

std::optional<ProcessingStatus> processingStatusFromName(const QString &name)
{
    return platform::enumFromName(processingStatusNames, name);
}

bool isFinished(MarkdownStatus status)
{
    return status == MarkdownStatus::completed || status == MarkdownStatus::failed;
}

// The trailing true marks a body column, which fromListRow fills with NULL; a body must therefore
// have an optional kind or every list row would be refused. A column added to fromRow and toRow
// belongs here too, or its values reach the field readings unchecked. The order does not matter to
// checkDecodable, which sorts its own copy.
const QList<Source::DecodedColumn> &Source::decodedColumns()
{
    using K = StoredKind;
    static const QList<DecodedColumn> columns = {
        {Columns::id, K::text},
        {Columns::type, K::sourceType},
        {Columns::title, K::optionalText},
        {Columns::titleEdited, K::integer},
        {Columns::content, K::optionalText, true},
        {Columns::screenshotPath, K::optionalText},
        {Columns::filePath, K::optionalText},
        {Columns::audioPath, K::optionalText},
        {Columns::ocrText, K::optionalText, true},
        {Columns::transcript, K::optionalText, true},
        {Columns::userNote, K::optionalText, true},
        {Columns::application, K::optionalText},
        {Columns::windowTitle, K::optionalText},
        {Columns::url, K::optionalText},
        {Columns::capturedAt, K::time},
        {Columns::createdAt, K::time},
        {Columns::processingStatus, K::processingStatus},
        {Columns::summary, K::optionalText},
        {Columns::topics, K::optionalText},
        {Columns::processingAttempts, K::integer},
        {Columns::markdownPath, K::optionalText},
        {Columns::folder, K::optionalText},
        {Columns::markdownStatus, K::markdownStatus},
        {Columns::markdownUpdatedAt, K::optionalTime},
        {Columns::markdownEdited, K::integer},
        {Columns::markdownReason, K::revisionReason},
        {Columns::markdownVersion, K::integer},
        {Columns::markdownProgressDone, K::optionalInteger},
        {Columns::markdownProgressTotal, K::optionalInteger},
        {Columns::markdownError, K::optionalText},
    };
    return columns;
}

// Must agree with the switch in decodes(): the two text kinds are the ones it accepts without
// looking at the value. Integers count as read, since a text such as "abc" fails the number
// conversion there.
bool Source::readsText(StoredKind kind)
{
    return kind != StoredKind::text && kind != StoredKind::optionalText;
}

bool Source::decodes(StoredKind kind, const QVariant &value)
{
    using K = StoredKind;
    // NULL is settled before the switch, so the cases below see only present values and an
    // optional kind can share the case of its plain one.
    if (value.isNull())
        return kind == K::optionalText || kind == K::optionalInteger || kind == K::optionalTime;
    // Blobs are turned away here because the text kinds below accept whatever reaches them, and
    // QVariant would convert bytes to a string or number without complaint.
    if (value.typeId() == QMetaType::QByteArray)
        return false;
    switch (kind) {
    case K::text:
    case K::optionalText:
        return true;
    case K::integer:
    case K::optionalInteger: {
        // toLongLong returns 0 on failure, which is also a valid stored value, so only the ok flag
        // tells them apart: "12" and "0" pass, "abc" does not.
        bool ok = false;
        value.toLongLong(&ok);
        return ok;
    }
    case K::time:
    case K::optionalTime:
        return recordrow::dateTimeFromText(value.toString()).has_value();
    case K::sourceType:
        return sourceTypeFromName(value.toString()).has_value();
    case K::processingStatus:
        return processingStatusFromName(value.toString()).has_value();
    case K::markdownStatus:
        return markdownStatusFromName(value.toString()).has_value();
    case K::revisionReason:
        return sourceRevisionReasonFromName(value.toString()).has_value();
    }
    return false;
}

namespace {

// Refuses row, naming the column, unless every column of the rule is there and decodes: the
// field readings below then accept the row as the rule does.
void checkDecodable(const QVariantMap &row)
{
    // The rule's columns in the order of the row's keys, made once: the row is walked beside them
    // rather than searched for each (a list decodes every memo).
    struct Named {
        QString name;
        Source::DecodedColumn column;
    };
    static const QList<Named> byName = [] {
        QList<Named> made;
        for (const Source::DecodedColumn &column : Source::decodedColumns())
            made.append({QString(column.name), column});
        // The walk below relies on this being the order in which QVariantMap iterates, ascending
        // by QString comparison. With another order it would step past columns that are present
        // and report them missing.
        std::sort(made.begin(), made.end(), [](const Named &a, const Named &b) { return a.name < b.name; });
        return made;
    }();
    auto value = row.constBegin();
    // Both sequences ascend, so one pass over the row is enough and value never moves back. Keys
    // outside the rule are stepped over: in a list row, after "audio_path" the search for
    // "captured_at" passes "body_head". If the key reached is already greater than the name
    // sought, or the row has ended, the column is not in the row.
    for (const Named &named : byName) {
        while (value != row.constEnd() && value.key() < named.name)
            ++value;
        if (value == row.constEnd() || value.key() != named.name)
            throw recordrow::decodingError(named.column.name, QStringLiteral("column missing"));
        if (!Source::decodes(named.column.kind, *value))
            throw recordrow::decodingError(named.column.name,
                                           QStringLiteral("unreadable value \"%1\"").arg(value->toString()));
    }
}

// The stored text of a time column the decoding read, when it is not in the form dateTimeText
// writes (the only other form read is whole seconds); null otherwise.
QString otherTimeForm(const QVariantMap &row, QLatin1String column)
{
    const QVariant value = row.value(QString(column));
    if (value.isNull())
        return QString();
    QString text = value.toString();
    constexpr qsizetype writtenLength = 23; // "yyyy-MM-dd HH:mm:ss.zzz"
    return text.size() == writtenLength ? QString() : text;
}

} // namespace

Source Source::fromRow(const QVariantMap &row)
{
    using namespace recordrow;
    try {
        // Comes before any field so that acceptance depends on decodedColumns() alone, the rule
        // that other code counting readable rows can apply without building a Source.
        checkDecodable(row);
        Source s;
        s.id = text(row, Columns::id);
        s.type = decodeEnum(row, Columns::type, &sourceTypeFromName);
        s.title = optionalText(row, Columns::title);
        s.titleEdited = boolean(row, Columns::titleEdited);
        s.content = optionalText(row, Columns::content);
        s.screenshotPath = optionalText(row, Columns::screenshotPath);
        s.filePath = optionalText(row, Columns::filePath);
        s.audioPath = optionalText(row, Columns::audioPath);
        s.ocrText = optionalText(row, Columns::ocrText);
        s.transcript = optionalText(row, Columns::transcript);
        s.userNote = optionalText(row, Columns::userNote);
        s.application = optionalText(row, Columns::application);
        s.windowTitle = optionalText(row, Columns::windowTitle);
        s.url = optionalText(row, Columns::url);
        s.capturedAt = dateTime(row, Columns::capturedAt);
        s.createdAt = dateTime(row, Columns::createdAt);
        s.processingStatus = decodeEnum(row, Columns::processingStatus, &processingStatusFromName);
        s.summary = optionalText(row, Columns::summary);
        s.topics = optionalText(row, Columns::topics);
        s.processingAttempts = integer(row, Columns::processingAttempts);
        s.markdownPath = optionalText(row, Columns::markdownPath);
        // An empty folder value (older rows, hand edits) is the top level, or the memo would
        // be listed neither at the top nor in any folder.
        s.folder = optionalText(row, Columns::folder);
        if (s.folder && s.folder->isEmpty())
            s.folder.reset();
        s.markdownStatus = decodeEnum(row, Columns::markdownStatus, &markdownStatusFromName);
        s.markdownUpdatedAt = optionalDateTime(row, Columns::markdownUpdatedAt);
        s.markdownEdited = boolean(row, Columns::markdownEdited);
        s.markdownReason = decodeEnum(row, Columns::markdownReason, &sourceRevisionReasonFromName);
        s.markdownVersion = integer(row, Columns::markdownVersion);
        s.markdownProgressDone = optionalInteger(row, Columns::markdownProgressDone);
        s.markdownProgressTotal = optionalInteger(row, Columns::markdownProgressTotal);
        s.markdownError = optionalText(row, Columns::markdownError);
        // Kept beside the parsed times because parsing loses the form: whole seconds and ".000"
        // give the same QDateTime but sort differently as text.
        s.capturedAtText = otherTimeForm(row, Columns::capturedAt);
        s.markdownUpdatedAtText = otherTimeForm(row, Columns::markdownUpdatedAt);
        return s;
    } catch (const DatabaseError &error) {
        // The id is taken from the raw row, not from s, since the failure may have come before
        // s.id was set. If the id column is itself missing, the message has an empty id.
        throw error.withContext(
            QStringLiteral("source row %1").arg(row.value(QString(Columns::id)).toString()));
    }
}

// Holds the same columns as decodedColumns(), with enumerations as their stored names. The
// list-only fields and the two kept time texts are not columns and are left out.
QVariantMap Source::toRow() const
{
    using recordrow::stored;
    return {
        {Columns::id, id},
        {Columns::type, sourceTypeName(type)},
        {Columns::title, stored(title)},
        {Columns::titleEdited, titleEdited},
        {Columns::content, stored(content)},
        {Columns::screenshotPath, stored(screenshotPath)},
        {Columns::filePath, stored(filePath)},
        {Columns::audioPath, stored(audioPath)},
        {Columns::ocrText, stored(ocrText)},
        {Columns::transcript, stored(transcript)},
        {Columns::userNote, stored(userNote)},
        {Columns::application, stored(application)},
        {Columns::windowTitle, stored(windowTitle)},
        {Columns::url, stored(url)},
        {Columns::capturedAt, stored(capturedAt)},
        {Columns::createdAt, stored(createdAt)},
        {Columns::processingStatus, processingStatusName(processingStatus)},
        {Columns::summary, stored(summary)},
        {Columns::topics, stored(topics)},
        {Columns::processingAttempts, processingAttempts},
        {Columns::markdownPath, stored(markdownPath)},
        {Columns::folder, stored(folder)},
        {Columns::markdownStatus, markdownStatusName(markdownStatus)},
        {Columns::markdownUpdatedAt, stored(markdownUpdatedAt)},
        {Columns::markdownEdited, markdownEdited},
        {Columns::markdownReason, sourceRevisionReasonName(markdownReason)},
        {Columns::markdownVersion, markdownVersion},
        {Columns::markdownProgressDone, storedInteger(markdownProgressDone)},
        {Columns::markdownProgressTotal, storedInteger(markdownProgressTotal)},
        {Columns::markdownError, stored(markdownError)},
    };
}

void Source::save(SqlConnection &db) const
{
    // A list row has no bodies: saving it would erase them.
    Q_ASSERT(!bodiesOmitted);
    // toRow gives one flat map, but the columns named by SourceStateTable are stored apart. take()
    // both reads and removes them, so saveRow sees only what is left. Each state column must be a
    // key of toRow, since take() on an unknown key yields an empty value without an error.
    QVariantMap row = toRow();
    QVariantMap state;
    for (const QString &column : SourceStateTable::columns())
        state.insert(column, row.take(column));
    // The source row goes first, so that a new memo has its row before its state is written for
    // that id. A false result from the state write is turned into a not-found error.
    recordrow::saveRow(db, tableName, {Columns::id}, row);
    if (!SourceStateTable::write(db, id, state))
        throw DatabaseError::notFound(QStringLiteral("record not found in table \"source\": id=%1").arg(id));
}

// Tests for null, not empty, as null is how otherTimeForm says the stored text is in the written
// form and can be rebuilt from the time. Paging must use the exact text: a rebuilt "09:30:00.000"
// sorts after a stored "09:30:00", so the position would be off.
QString Source::storedCapturedAt() const
{
    return capturedAtText.isNull() ? recordrow::dateTimeText(capturedAt) : capturedAtText;
}

QString Source::storedChangedAt() const
{
    // A memo whose note was never written sorts by its capture time instead, in whichever form
    // that is stored.
    if (!markdownUpdatedAt)
        return storedCapturedAt();
    return markdownUpdatedAtText.isNull() ? recordrow::dateTimeText(*markdownUpdatedAt) : markdownUpdatedAtText;
}

QString Source::displayTitle() const
{
    constexpr int limit = 40;
    if (hasText(title))
        return markdown::firstLinePreview(*title, limit, true);
    if (hasText(summary))
        return markdown::firstLinePreview(*summary, limit, true);
    // Window titles are other programs' text, not Markdown: their asterisks are real.
    if (hasText(windowTitle))
        return markdown::firstLinePreview(*windowTitle, limit, false);
    // In a list row bodyHead may come from the OCR text or the transcript, so it counts as content
    // only when hasContent says so. A screenshot with OCR text alone, and no title, summary or
    // window title, is thus labelled "스크린샷" both in the list and when opened in full.
    const std::optional<QString> contentText =
        bodiesOmitted ? (hasContent ? bodyHead : std::nullopt) : content;
    if (hasText(contentText))
        return markdown::firstLinePreview(*contentText, limit, true);
    return sourceTypeLabel(type);
}

// The first path present decides, in the order screenshot, file, audio; fileBadge tests them in
// the same order, so the two describe the same attachment. A screenshot counts as an image without
// a look at its extension, while an imported file is judged by its path.
std::optional<Source::AttachmentKind> Source::attachmentKind() const
{
    if (screenshotPath)
        return AttachmentKind::image;
    if (filePath) {
        return isImageFile(*filePath) ? AttachmentKind::image : AttachmentKind::document;
    }
    if (audioPath)
        return AttachmentKind::voice;
    return std::nullopt;
}

std::optional<QString> Source::fileBadge() const
{
    if (screenshotPath)
        return QStringLiteral("이미지");
    if (filePath) {
        // The extension is lower-cased for the lookup among the image extensions and upper-cased
        // again only for display, so "PDF" and "pdf" give the same badge. A name without an
        // extension gets the general file label.
        const QString extension = lowerPathExtension(*filePath);
        if (imageFileExtensions().contains(extension))
            return QStringLiteral("이미지");
        return extension.isEmpty() ? QStringLiteral("파일") : extension.toUpper();
    }
    if (audioPath)
        return QStringLiteral("음성");
    return std::nullopt;
}

std::optional<QString> Source::originalFileURL(const DataLocations &locations) const
{
    if (screenshotPath)
        return locations.resolve(*screenshotPath);
    // Narrower in purpose than attachmentKind: an imported file needs an image MIME type here, so
    // a file shown as an image elsewhere is not bound to have a path here.
    if (filePath && imageMimeType(*filePath))
        return locations.resolve(*filePath);
    return std::nullopt;
}

std::optional<QString> Source::loadMarkdown(const DataLocations &locations) const
{
    if (!markdownPath)
        return std::nullopt;
    return readUtf8File(locations.resolve(*markdownPath));
}

Source Source::fromListRow(const QVariantMap &row)
{
    // The bodies were not selected: absent here, not missing.
    QVariantMap whole = row;
    // checkDecodable refuses a row that lacks a column, so each unselected body goes in as NULL,
    // which its optional kind accepts. The copy is needed because the caller's row is const.
    for (const DecodedColumn &column : decodedColumns()) {
        if (column.body)
            whole.insert(column.name, QVariant());
    }
    Source s = fromRow(whole);
    s.bodiesOmitted = true;
    // These two columns are outside decodedColumns(), so nothing has checked them: a missing
    // has_content reads as 0 and a missing body_head as no head.
    s.hasContent = row.value(QStringLiteral("has_content")).toLongLong() != 0;
    const QVariant head = row.value(QStringLiteral("body_head"));
    if (!head.isNull())
        s.bodyHead = head.toString();
    return s;
}

// The seed is carried from one field to the next, so each field adds to the result. The list-only
// fields and the kept time texts are not hashed although operator== compares them. Equal values
// still hash alike, as a hash requires; values differing only in those fields share a hash and are
// told apart by the comparison.
size_t qHash(const Source &s, size_t seed)
{
    using recordrow::hashOptional;
    seed = qHashMulti(seed, s.id, sourceTypeName(s.type));
    seed = hashOptional(s.title, seed);
    seed = qHashMulti(seed, s.titleEdited);
    for (const auto *text : {&s.content, &s.screenshotPath, &s.filePath, &s.audioPath, &s.ocrText,
                             &s.transcript, &s.userNote, &s.application, &s.windowTitle, &s.url})
        seed = hashOptional(*text, seed);
    seed = qHashMulti(seed, s.capturedAt, s.createdAt, int(s.processingStatus));
    seed = hashOptional(s.summary, seed);
    seed = hashOptional(s.topics, seed);
    seed = qHashMulti(seed, s.processingAttempts);
    seed = hashOptional(s.markdownPath, seed);
    seed = hashOptional(s.folder, seed);
    seed = qHashMulti(seed, int(s.markdownStatus));
    seed = hashOptional(s.markdownUpdatedAt, seed);
    seed = qHashMulti(seed, s.markdownEdited, int(s.markdownReason), s.markdownVersion);
    seed = hashOptional(s.markdownProgressDone, seed);
    seed = hashOptional(s.markdownProgressTotal, seed);
    return hashOptional(s.markdownError, seed);
}

// Unlike a memo's markdownPath, the snapshot path is not optional, so there is no test for absence
// and an empty result comes from the reading itself.
std::optional<QString> readDataFile(const SourceRevision &revision,
                                    const DataLocations &locations)
{
    return readUtf8File(locations.resolve(revision.snapshotPath));
}

} // namespace quorlin::storage
