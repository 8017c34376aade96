/*
 * Gathers version and hardware strings from Qt, the build definition and the system's firmware
 * files, putting a fallback in place of missing values so that callers need not handle empty
 * strings.
 */
#include "services/deviceinfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

namespace quorlin::services::deviceinfo {

QString appVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("?") : version;
}

QString buildVersion()
{
    const QString build = QStringLiteral(QUORLIN_BUILD_VERSION);
    return build.isEmpty() ? QStringLiteral("?") : build;
}

QString osVersion()
{
    // Anchored at the start, so "6.8-rc1" captures 6 and 8, leaves the third group empty and gives
    // "6.8.0". Text without a leading number gives "0.0.0".
    static const QRegularExpression leadingNumbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = leadingNumbers.match(QSysInfo::kernelVersion());
    QStringList parts;
    for (int i = 1; i <= 3; ++i) {
        const QString number = match.hasMatch() ? match.captured(i) : QString();
        // The round trip through a number drops leading zeros: "05" becomes "5".
        parts.append(number.isEmpty() ? QStringLiteral("0") : QString::number(number.toLongLong()));
    }
    return parts.join(QLatin1Char('.'));
}

QString deviceModelFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // The bounded read keeps an unexpectedly large file from being loaded whole.
    QByteArray bytes = file.read(4096);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QString model = QString::fromUtf8(bytes).trimmed();
    return model.isEmpty() ? QStringLiteral("?") : model;
}

QString deviceModel()
{
    return deviceModelFromFile(QStringLiteral("/sys/devices/virtual/dmi/id/product_name"));
}

} // namespace quorlin::services::deviceinfo
