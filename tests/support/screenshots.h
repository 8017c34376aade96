#pragma once

#include "support/layoutcheck.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace quorlin::test {

// Writes picture as "<name>-<scheme>.png" into the folder QUORLIN_SHOTS_DIR names; nothing
// without it. The screenshot tests leave pictures for people to look at, never for comparing.
inline void saveShot(const QImage &picture, const QString &name, const QString &scheme)
{
    const QString folder = qEnvironmentVariable("QUORLIN_SHOTS_DIR");
    if (!folder.isEmpty())
        picture.save(QDir(folder).filePath(name + QLatin1Char('-') + scheme + QStringLiteral(".png")));
}

// Both: the widget tree the picture shows is laid out cleanly (nothing outside its parent, no
// overlapping siblings, no cut text, but for what allowed lets pass), then the picture is saved.
// shown must have been shown so its layouts ran.
inline void checkAndSaveShot(const QWidget &shown, const QImage &picture, const QString &name,
                             const QString &scheme, const LayoutAllowances &allowed = {})
{
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(isLaidOutCleanly(shown, allowed));
    saveShot(picture, name, scheme);
}

// The same for the widget as grab() draws it.
inline void checkAndSaveShot(QWidget &shown, const QString &name, const QString &scheme,
                             const LayoutAllowances &allowed = {})
{
    checkAndSaveShot(shown, shown.grab().toImage(), name, scheme, allowed);
}

} // namespace quorlin::test
