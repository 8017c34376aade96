#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorlin::test {

// Gives each test a fresh temporary folder holding the base of the data folders
// ("QUORLIN_DATA_ROOT" = dataRootPath(), so AppDatabase::dataRoot() is dataRootPath()/data and
// the support folder dataRootPath()/support), the model folder ("QUORLIN_MODELS_DIR") and the
// settings file. AppDatabase's locations are recomputed for each test and the environment is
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

private:
    QTemporaryDir m_temp;
    QByteArray m_oldDataRoot;
    QByteArray m_oldModels;
    bool m_hadDataRoot = false;
    bool m_hadModels = false;
};

} // namespace quorlin::test
