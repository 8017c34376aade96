#include "app/appstate.h"
#include "app/linkrelay.h"
#include "app/startup.h"
#include "platform/heapretention.h"
#include "platform/log.h"
#include "storage/datalocations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before any model is loaded, so the model's working memory stays mapped between runs.
    quorlin::retainModelSizedHeapBlocks();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorlin"));
    QApplication::setOrganizationName(QStringLiteral("Quorlin"));
    // Started by the desktop for a "quorlin:" link (the sign-in callback) while the program runs:
    // hand the link over and end here. Whatever becomes of the link, a running instance means
    // this start must not become a second one.
    if (const auto link = quorlin::app::LinkRelay::linkArgument(QApplication::arguments())) {
        using Delivery = quorlin::app::LinkRelay::Delivery;
        switch (quorlin::app::LinkRelay::sendToRunningInstance(*link)) {
        case Delivery::accepted:
            return 0;
        case Delivery::refused:
            quorlin::logWarning(QStringLiteral("Quorlin is already running and refused the link"));
            return 1;
        case Delivery::unanswered:
            quorlin::logWarning(
                QStringLiteral("Quorlin is already running but did not take the link"));
            return 1;
        case Delivery::noInstance:
            break;
        }
    }
    // Built once and handed to everything that touches a file; bad locations end the program
    // before anything is created.
    const auto locations = quorlin::storage::DataLocations::fromEnvironment();
    if (!locations) {
        quorlin::logWarning(QStringLiteral("Cannot use the data folders, quitting: ")
                            + locations.error());
        return 1;
    }
    // The application shell is not built yet: the state is built once and the program ends. A
    // database that cannot be opened ends the process inside, after its alert.
    const auto state = quorlin::app::makeAppState(locations.value());
    return state ? 0 : 1;
}
