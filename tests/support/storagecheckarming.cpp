#include "support/storagecheckarming.h"

#include "storage/guithreadstorage.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>

namespace quorlin::test {

namespace {

// Arms the check when a window is first shown.
class FirstWindowWatch : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !storage::GuiThreadStorage::isArmed()) {
            if (const auto *widget = qobject_cast<QWidget *>(watched); widget && widget->isWindow())
                storage::GuiThreadStorage::arm();
        }
        return false;
    }
};

// Every case starts disarmed, whatever the case before it left.
class DisarmBetweenCases : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { storage::GuiThreadStorage::disarm(); }
    void OnTestEnd(const ::testing::TestInfo &) override { storage::GuiThreadStorage::disarm(); }
};

} // namespace

void armStorageCheckWithFirstWindow()
{
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new FirstWindowWatch(app));
    ::testing::UnitTest::GetInstance()->listeners().Append(new DisarmBetweenCases);
}

} // namespace quorlin::test
