/*
 * Reduces a path to the lower-case extension of its last component and compares that with fixed
 * values. The three predicates share lowerPathExtension, which builds on pathExtension, so a
 * change to the extraction rule reaches all of them. The disk is not consulted: a folder named
 * "a.png" counts as an image.
 */
#include "storage/filetypes.h"

#include <QDir>

namespace quorlin::storage {

QString lowerPathExtension(const QString &path)
{
    return pathExtension(path).toLower();
}

QString pathExtension(const QString &path)
{
    // Drops a trailing slash, which would otherwise leave an empty name below.
    const QString cleaned = QDir::cleanPath(path);
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and takes the whole text.
    const QString name = cleaned.mid(cleaned.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Covers both no dot (-1) and a leading dot (0). "a.tar.gz" gives "gz", and "notes." gives an
    // empty extension.
    if (dot <= 0)
        return QString();
    return name.mid(dot + 1);
}

const QSet<QString> &imageFileExtensions()
{
    // Lookups are exact, so entries must be lower case and carry no dot.
    static const QSet<QString> extensions = {
        QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("gif"),
        QStringLiteral("webp"), QStringLiteral("tiff"), QStringLiteral("tif"),
        QStringLiteral("bmp"),
    };
    return extensions;
}

const QSet<QString> &plainTextFileExtensions()
{
    // Markdown is text too: a file the user named "README.MD" reads the same as "readme.md".
    static const QSet<QString> extensions = {
        QStringLiteral("txt"),  QStringLiteral("text"), QStringLiteral("md"),
        QStringLiteral("markdown"), QStringLiteral("log"),
        QStringLiteral("c"),    QStringLiteral("h"),    QStringLiteral("cc"),
        QStringLiteral("cpp"),  QStringLiteral("cxx"),  QStringLiteral("hh"),
        QStringLiteral("hpp"),  QStringLiteral("m"),    QStringLiteral("mm"),
        QStringLiteral("swift"), QStringLiteral("py"),  QStringLiteral("rb"),
        QStringLiteral("pl"),   QStringLiteral("sh"),   QStringLiteral("java"),
        QStringLiteral("js"),   QStringLiteral("ts"),   QStringLiteral("go"),
        QStringLiteral("rs"),
    };
    return extensions;
}

bool isPdfFile(const QString &path)
{
    return lowerPathExtension(path) == QLatin1String("pdf");
}

bool isPlainTextFile(const QString &path)
{
    return plainTextFileExtensions().contains(lowerPathExtension(path));
}

bool isImageFile(const QString &path)
{
    return imageFileExtensions().contains(lowerPathExtension(path));
}

} // namespace quorlin::storage
