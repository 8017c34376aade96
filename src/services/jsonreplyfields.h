#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::services {

// Readers for the fields of a model's JSON-mode reply, shared by the note and wiki writers so
// both treat a wrong type or a blank the same way.
//
// Threads: pure functions, any thread.

// The text, trimmed; nullopt when value is not a string or is blank.
std::optional<QString> jsonTrimmedText(const QJsonValue &value);

// A title: the text as one line without control characters (platform::withoutControlCharacters),
// trimmed; nullopt when value is not a string or nothing but blanks is left. A title becomes a
// file name and is shown in lists, where an escape or a bell would act rather than show.
std::optional<QString> jsonTitleText(const QJsonValue &value);

// Each element as a title is (one line without control characters, trimmed; the topics it
// reads become wiki page titles), blank ones dropped, in order. Empty when value is not a list or
// holds anything but strings: one element of another type spoils the whole list.
QStringList jsonStringList(const QJsonValue &value);

} // namespace quorlin::services
