// Compiled into the screens' test programs (quorlin_test(... STORAGE_CHECK)): every case runs as
// the program does, with the GUI thread's storage check armed once its first window shows, so a
// screen that reads or writes the database on the GUI thread ends the case with the caller named.
#include "support/storagecheckarming.h"

#include <gtest/gtest.h>

namespace {

class ArmStorageCheck : public ::testing::Environment {
public:
    // After the program's application is made: listing the tests sets no environment up.
    void SetUp() override { quorlin::test::armStorageCheckWithFirstWindow(); }
};

[[maybe_unused]] ::testing::Environment *const armed = ::testing::AddGlobalTestEnvironment(new ArmStorageCheck);

} // namespace
