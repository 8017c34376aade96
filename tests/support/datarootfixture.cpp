#include "support/datarootfixture.h"

#include "platform/settings.h"

#include <QDir>

namespace quorlin::test {

QString DataRootFixture::dataRootPath() const
{
    return QDir(m_temp.path()).filePath(QStringLiteral("root"));
}

QString DataRootFixture::modelsPath() const
{
    return QDir(m_temp.path()).filePath(QStringLiteral("models"));
}

QString DataRootFixture::settingsPath() const
{
    return QDir(m_temp.path()).filePath(QStringLiteral("settings"));
}

void DataRootFixture::SetUp()
{
    ASSERT_TRUE(m_temp.isValid());
    m_hadDataRoot = qEnvironmentVariableIsSet("QUORLIN_DATA_ROOT");
    m_oldDataRoot = qgetenv("QUORLIN_DATA_ROOT");
    m_hadModels = qEnvironmentVariableIsSet("QUORLIN_MODELS_DIR");
    m_oldModels = qgetenv("QUORLIN_MODELS_DIR");
    QDir().mkpath(dataRootPath());
    QDir().mkpath(modelsPath());
    QDir().mkpath(settingsPath());
    qputenv("QUORLIN_DATA_ROOT", dataRootPath().toUtf8());
    qputenv("QUORLIN_MODELS_DIR", modelsPath().toUtf8());
    platform::Settings::setStorageFolder(settingsPath());
    m_locations = storage::DataLocations::underBase(dataRootPath(), modelsPath());
}

void DataRootFixture::TearDown()
{
    platform::Settings::setStorageFolder(QString());
    if (m_hadDataRoot)
        qputenv("QUORLIN_DATA_ROOT", m_oldDataRoot);
    else
        qunsetenv("QUORLIN_DATA_ROOT");
    if (m_hadModels)
        qputenv("QUORLIN_MODELS_DIR", m_oldModels);
    else
        qunsetenv("QUORLIN_MODELS_DIR");
}

} // namespace quorlin::test
