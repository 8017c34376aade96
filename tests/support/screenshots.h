#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace quorlin::test {

// True when picture holds a pixel other than its top-left one: something was drawn beyond the
// plain background.
inline bool isDrawn(const QImage &picture)
{
    const QColor background = picture.pixelColor(0, 0);
    for (int y = 0; y < picture.height(); y += 2) {
        for (int x = 0; x < picture.width(); x += 2) {
            if (picture.pixelColor(x, y) != background)
                return true;
        }
    }
    return false;
}

// Writes picture as "<name>-<scheme>.png" into the folder QUORLIN_SHOTS_DIR names; nothing
// without it. The screenshot tests leave pictures for people to look at, never for comparing.
inline void saveShot(const QImage &picture, const QString &name, const QString &scheme)
{
    const QString folder = qEnvironmentVariable("QUORLIN_SHOTS_DIR");
    if (!folder.isEmpty())
        picture.save(QDir(folder).filePath(name + QLatin1Char('-') + scheme + QStringLiteral(".png")));
}

// Both: the picture was drawn, then saved.
inline void checkAndSaveShot(const QImage &picture, const QString &name, const QString &scheme)
{
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(isDrawn(picture));
    saveShot(picture, name, scheme);
}

} // namespace quorlin::test
