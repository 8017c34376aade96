#include "app/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorlin"));
    QApplication::setOrganizationName(QStringLiteral("Quorlin"));
    // The application shell is not built yet: start-up runs once and the program ends.
    return quorlin::app::prepareStartup();
}
