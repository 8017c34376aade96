#pragma once

#include "storage/datalocations.h"
#include "storage/markdownstatus.h"
#include "storage/sourcerevision.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QLatin1String>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quorlin::storage {

class SqlConnection;

// The kind of a capture, stored as its case name. The cases in this order are all the kinds.
enum class SourceType { selectedText, screenshot, note, voice, file };
// The processing queue's state of a source, stored as its case name.
enum class ProcessingStatus { pending, processing, completed, failed };

QString sourceTypeName(SourceType type);
std::optional<SourceType> sourceTypeFromName(const QString &name);
const QList<SourceType> &allSourceTypes();
// The Korean label a source is shown by when nothing else names it ("텍스트", "스크린샷", ...).
QString sourceTypeLabel(SourceType type);

QString processingStatusName(ProcessingStatus status);
std::optional<ProcessingStatus> processingStatusFromName(const QString &name);

// True for completed and failed: no more work will change the text.
bool isFinished(MarkdownStatus status);

// How the decoding reads a stored value of a memo's column, by the kind of field it fills: a
// flag reads as an integer, an enumeration as one of its case names.
enum class StoredKind {
    text,
    optionalText,
    integer,
    optionalInteger,
    time,
    optionalTime,
    sourceType,
    processingStatus,
    markdownStatus,
    revisionReason,
};

// One captured item and its note (table "source"), also the memo model that every layer passes
// around. A plain value: equal only when every field is; code that needs identity compares id.
//
// Any thread (a value). The derived values are pure; originalFileURL reads the data root.
struct Source {
    static constexpr QLatin1String tableName{"source"};
    // Column names for queries, one per field.
    struct Columns {
        static constexpr QLatin1String id{"id"};
        static constexpr QLatin1String type{"type"};
        static constexpr QLatin1String title{"title"};
        static constexpr QLatin1String titleEdited{"title_edited"};
        static constexpr QLatin1String content{"content"};
        static constexpr QLatin1String screenshotPath{"screenshot_path"};
        static constexpr QLatin1String filePath{"file_path"};
        static constexpr QLatin1String audioPath{"audio_path"};
        static constexpr QLatin1String ocrText{"ocr_text"};
        static constexpr QLatin1String transcript{"transcript"};
        static constexpr QLatin1String userNote{"user_note"};
        static constexpr QLatin1String application{"application"};
        static constexpr QLatin1String windowTitle{"window_title"};
        static constexpr QLatin1String url{"url"};
        static constexpr QLatin1String capturedAt{"captured_at"};
        static constexpr QLatin1String createdAt{"created_at"};
        static constexpr QLatin1String processingStatus{"processing_status"};
        static constexpr QLatin1String summary{"summary"};
        static constexpr QLatin1String topics{"topics"};
        static constexpr QLatin1String processingAttempts{"processing_attempts"};
        static constexpr QLatin1String markdownPath{"markdown_path"};
        static constexpr QLatin1String folder{"folder"};
        static constexpr QLatin1String markdownStatus{"markdown_status"};
        static constexpr QLatin1String markdownUpdatedAt{"markdown_updated_at"};
        static constexpr QLatin1String markdownEdited{"markdown_edited"};
        static constexpr QLatin1String markdownReason{"markdown_reason"};
        static constexpr QLatin1String markdownVersion{"markdown_version"};
        static constexpr QLatin1String markdownProgressDone{"markdown_progress_done"};
        static constexpr QLatin1String markdownProgressTotal{"markdown_progress_total"};
        static constexpr QLatin1String markdownError{"markdown_error"};
    };

    enum class AttachmentKind { image, document, voice };

    // A column the decoding reads, and how. Bodies are left out of the light list rows.
    struct DecodedColumn {
        QLatin1String name;
        StoredKind kind;
        bool body = false;
    };
    // Every column fromRow reads: the one rule of which stored rows can be read. fromRow and
    // fromListRow refuse a row by it, and the counts of what the lists show leave out the rows
    // it refuses (DecodableRows), so a column added here is decided alike in both.
    static const QList<DecodedColumn> &decodedColumns();
    // Whether the decoding reads value (a fetched row's value, as SqlStatement gives it) as
    // kind: NULL only where optional, never a blob, any other value of a text kind, and for the
    // others what the field's reading accepts.
    static bool decodes(StoredKind kind, const QVariant &value);
    // Whether decodes() looks into a text for kind; when not, every text reads as kind.
    static bool readsText(StoredKind kind);

    QString id; // upper-case hyphenated UUID text, given by the capture or import
    SourceType type = SourceType::note;
    std::optional<QString> title;
    bool titleEdited = false; // the user gave the title: generation keeps it
    std::optional<QString> content;
    std::optional<QString> screenshotPath; // stored paths are relative to the data root
    std::optional<QString> filePath;
    std::optional<QString> audioPath;
    std::optional<QString> ocrText;
    std::optional<QString> transcript;
    std::optional<QString> userNote;
    std::optional<QString> application;
    std::optional<QString> windowTitle;
    std::optional<QString> url;
    QDateTime capturedAt;
    QDateTime createdAt;
    ProcessingStatus processingStatus = ProcessingStatus::pending;
    std::optional<QString> summary;
    std::optional<QString> topics; // JSON array of strings
    qint64 processingAttempts = 0;
    std::optional<QString> markdownPath; // the note file; absent until the first note
    std::optional<QString> folder;       // note folder path; absent at the top level
    MarkdownStatus markdownStatus = MarkdownStatus::pending;
    std::optional<QDateTime> markdownUpdatedAt;
    bool markdownEdited = false;
    SourceRevisionReason markdownReason = SourceRevisionReason::generation;
    qint64 markdownVersion = 0;
    std::optional<qint64> markdownProgressDone;
    std::optional<qint64> markdownProgressTotal;
    std::optional<QString> markdownError;
    // The stored texts of capturedAt and markdownUpdatedAt where they are not in dateTimeText's
    // form (whole seconds, as older rows and the CURRENT_TIMESTAMP default write them), else
    // null. The lists order by the stored text, which puts such a time before the same time
    // written with milliseconds, so a page reads on after its last row's text as stored.
    QString capturedAtText;
    QString markdownUpdatedAtText;

    // Rows of the light list queries (SourceRepository::fetchListRows and friends) leave the
    // bodies unread: content, OCR text, transcript and note stay absent, and bodyHead holds the
    // first listHeadLength UTF-16 units (cut back between characters) of the first present of
    // content, OCR text and transcript (absent when all three are), which is all a list row
    // shows of them. The head is read without loading the rest of a body. Such a row must
    // never be saved; the full row is read when the memo opens.
    static constexpr int listHeadLength = 1000;
    bool bodiesOmitted = false;
    bool hasContent = false; // bodiesOmitted rows: whether content is present (bodyHead is its head)
    std::optional<QString> bodyHead;

    // Builds a source from a fetched row by column name. Throws a DatabaseError naming the
    // source id and the column when a non-optional column is missing, NULL or not convertible,
    // or an enumeration column holds a text that is no case name. Never half-fills a value.
    static Source fromRow(const QVariantMap &row);
    // The same for a row of a light list query, which selects body_head and has_content in
    // place of the body columns.
    static Source fromListRow(const QVariantMap &row);
    // Every field by column name; absent optionals as NULL.
    QVariantMap toRow() const;
    // The texts the row stores its capture time and its change time (the note file's, else the
    // capture) in: the keys the lists sort by.
    QString storedCapturedAt() const;
    QString storedChangedAt() const;

    // Stores the whole row: every column of the row with this id is updated from the value, or
    // the value is inserted when no row has that id. Throws DatabaseError.
    void save(SqlConnection &db) const;

    // The text the source is shown by: the first of title, summary, window title and content
    // that has text, as its first line cleaned and cut to 40 characters (the window title is not
    // cleaned of Markdown); else the type's label. Never empty. A list row uses its content's head.
    QString displayTitle() const;
    std::optional<AttachmentKind> attachmentKind() const;
    // "이미지", an upper-case extension such as "PDF", "파일" or "음성"; none without attachment.
    std::optional<QString> fileBadge() const;
    // The full path (under locations' data root) of the captured image shown on the original
    // tab: the screenshot, or an imported file of a kind the AI model accepts as an image; none
    // otherwise. The file need not exist.
    std::optional<QString> originalFileURL(const DataLocations &locations) const;

    // The note's text: the file at locations' data root + markdownPath read as UTF-8; none
    // without a path or when the file cannot be read or is not valid UTF-8.
    std::optional<QString> loadMarkdown(const DataLocations &locations) const;

    bool operator==(const Source &other) const = default;
};

size_t qHash(const Source &source, size_t seed = 0);

} // namespace quorlin::storage

// Every member is a Qt value (QString, QDateTime), a std::optional of one or a plain value, none
// of which points into itself, so lists of memos grow by moving their bytes: a list of tens of
// thousands of them (the sidebar's, read a page at a time) would otherwise move each member of
// each row at every growth, in one turn of the event loop. A member added later must keep this
// true (no std::string, std::function or node container).
Q_DECLARE_TYPEINFO(quorlin::storage::Source, Q_RELOCATABLE_TYPE);

namespace quorlin::storage {

// The stored text of a revision's snapshot (data root + snapshotPath) read as UTF-8; none when it
// cannot be read.
std::optional<QString> readDataFile(const SourceRevision &revision,
                                    const DataLocations &locations);

} // namespace quorlin::storage
