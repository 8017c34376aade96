#pragma once

#include "chat/chatreference.h"
#include "storage/source.h"
#include "storage/wiki.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quorlin::chat {

// The rules behind a chat message's bubble that need no widget: the images shown above a
// question, and the text a reference's preview card shows. Pure; any thread.

// The MIME type of an image by its lower-cased extension (png, jpg, jpeg, gif, webp); none for
// any other file.
std::optional<QString> imageMimeType(const QString &path);

// The image files of a question's memo references, in reference order with duplicates kept:
// a memo's screenshot, else its imported file when that is an image by imageMimeType(); wiki
// references, memos that cannot be found (findSource gives none, a failed read included) and
// other files give none. Paths are dataRoot joined with the stored relative path.
QStringList attachmentImagePaths(const QList<ChatReference> &references,
                                 const std::function<std::optional<storage::Source>(const QString &)> &findSource,
                                 const QString &dataRoot);

// The text a memo previews from: its note, else its summary, else its content, else its OCR
// text, else empty. Only a missing value moves on; an empty one is taken.
QString memoPreviewSource(const storage::Source &memo, const std::optional<QString> &note);
// A wiki page's: its page file's text, else its summary, else empty.
QString wikiPreviewSource(const storage::Wiki &page, const std::optional<QString> &pageText);

// The beginning of a memo's note or a wiki page shown in a reference's preview card: the first
// line dropped when it is a level-one heading, leading blank lines dropped, then whole lines
// while they fit the budget of user-perceived characters (each line costing its length plus
// one). A text that did not fit ends with "\n\n…"; when not even the first line fits, it is cut
// back to its last U+0020 within the budget.
QString referencePreviewText(const QString &text, qsizetype budget = 600);

} // namespace quorlin::chat
