/*
 * Gives tests one storage::Source with fixed, recognisable values, for checking that a memo
 * survives being stored, copied or converted without losing a field. Fields are assigned by name,
 * so the compiler does not point out a new one: add it here as well, with a value that differs
 * from its default.
 */
#pragma once

#include "storage/source.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

namespace quorlin::test {

// A memo with every field set, none to its default.
inline storage::Source fullyPopulatedSource()
{
    using namespace storage;
    Source s;
    s.id = QStringLiteral("0C6E8C8A-9A36-4C1D-9E0F-6A1C2B3D4E5F");
    s.type = SourceType::screenshot;
    s.title = QStringLiteral("회의 메모");
    s.titleEdited = true;
    s.content = QStringLiteral("본문");
    s.screenshotPath = QStringLiteral("raw/screenshots/a.png");
    s.filePath = QStringLiteral("raw/files/b.pdf");
    s.audioPath = QStringLiteral("raw/c.m4a");
    s.ocrText = QStringLiteral("ocr");
    s.transcript = QStringLiteral("transcript");
    s.userNote = QStringLiteral("user note");
    s.application = QStringLiteral("Firefox");
    s.windowTitle = QStringLiteral("Window");
    s.url = QStringLiteral("https://example.invalid/");
    // The times are in UTC and carry milliseconds, so dropping the fraction changes them. The 1 ms
    // below also needs its leading zeros when written as text (06.001).
    s.capturedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), QTimeZone::utc());
    s.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 6, 1), QTimeZone::utc());
    s.processingStatus = ProcessingStatus::failed;
    s.summary = QStringLiteral("summary");
    s.topics = QStringLiteral("[\"a\",\"b\"]");
    s.processingAttempts = 3;
    s.markdownPath = QStringLiteral("notes/Work/회의 메모.md");
    s.folder = QStringLiteral("Work");
    s.markdownStatus = MarkdownStatus::processing;
    s.markdownUpdatedAt = QDateTime(QDate(2026, 1, 3), QTime(0, 0, 0, 5), QTimeZone::utc());
    s.markdownEdited = true;
    s.markdownReason = SourceRevisionReason::restore;
    s.markdownVersion = 7;
    // Done and total differ, so swapping the two fields shows up.
    s.markdownProgressDone = 2;
    s.markdownProgressTotal = 5;
    s.markdownError = QStringLiteral("error");
    return s;
}

} // namespace quorlin::test
