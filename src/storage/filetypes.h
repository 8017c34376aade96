#pragma once

#include <QSet>
#include <QString>

namespace quorlin::storage {

// The file families the system tells apart by name alone: PDF, plain text and image. One table,
// compared case-insensitively, so a scan of dropped files, the importer and the attachment
// chips agree on what "notes.MD" or "PHOTO.JPG" is. Nothing here reads a file.
//
// Any thread; the sets are built once on first use.

// The extension of the path's last component as written: what follows its last dot, empty when
// there is none or when the only dot starts the name (".bashrc"). A trailing "/" is ignored, so
// "Notes.rtfd/" gives "rtfd".
QString pathExtension(const QString &path);
// pathExtension() in lower case, the form the tables below hold.
QString lowerPathExtension(const QString &path);

// The ten lower-case extensions of image files: png, jpg, jpeg, heic, heif, gif, webp, tiff,
// tif, bmp.
const QSet<QString> &imageFileExtensions();
// Lower-case extensions of plain text: txt, text, md, markdown, log and common source code.
const QSet<QString> &plainTextFileExtensions();

bool isPdfFile(const QString &path);
bool isPlainTextFile(const QString &path);
bool isImageFile(const QString &path);

} // namespace quorlin::storage
