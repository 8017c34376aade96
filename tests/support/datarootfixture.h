#pragma once

#include "storage/datalocations.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorlin::test {

// Gives each test a fresh temporary folder holding the base of the data folders, the model
// folder and the settings file, and the DataLocations over them (locations(): the data root is
// dataRootPath()/data, the support folder dataRootPath()/support). The environment points at the
// same folders ("QUORLIN_DATA_ROOT", "QUORLIN_MODELS_DIR") for code that reads it, and is
// restored afterwards. Derive from it (TEST_F) and call the base SetUp/TearDown when overriding.
class DataRootFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The temporary folder holding everything below.
    QString tempPath() const { return m_temp.path(); }
    QString dataRootPath() const;
    QString modelsPath() const;
    QString settingsPath() const;
    // The locations every repository and service of the test is given.
    const storage::DataLocations &locations() const { return m_locations; }
    // Replaces them, for a test that needs another layout (models inside the support folder).
    void setLocations(const storage::DataLocations &locations) { m_locations = locations; }

private:
    QTemporaryDir m_temp;
    storage::DataLocations m_locations{QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("/")};
    QByteArray m_oldDataRoot;
    QByteArray m_oldModels;
    bool m_hadDataRoot = false;
    bool m_hadModels = false;
};

} // namespace quorlin::test
