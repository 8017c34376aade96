#include "platform/quitsteps.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

using quorlin::platform::QuitSteps;
using Step = QuitSteps::Step;

namespace {

// The steps run in their written order, whatever order their work was added in and by whom; the
// work of one step in the order it was added; the asked step only when the quit is asked, the
// others once the event loop has ended (aboutToQuit); and the work of an object that is gone
// never runs.
TEST(QuitStepsTest, RunInTheWrittenOrderWhateverOrderTheyWereAddedIn)
{
    QStringList ran;
    auto library = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    QObject texts, work, relay, imports, deletions, popups, waits, otherLibrary;
    // Added as the program's objects come to be: the texts' store first, the windows last.
    const struct {
        Step step;
        QObject *context;
        const char *name;
    } added[] = {
        {Step::storeTypedTexts, &texts, "typed texts"},
        {Step::commitUndoableDeletion, &deletions, "undoable deletion"},
        {Step::stopWork, &work, "work stopped"},
        {Step::closeLinkRelay, &relay, "link relay"},
        {Step::commitLibraryDeletions, library.get(), "library"},
        {Step::closePopups, &popups, "popups"},
        {Step::stopImports, &imports, "imports"},
        {Step::commitLibraryDeletions, gone.get(), "a library screen left"},
        {Step::commitLibraryDeletions, &otherLibrary, "another library"},
        {Step::boundWaits, &waits, "bounds"},
    };
    for (const auto &a : added)
        QuitSteps::add(a.step, a.context, [&ran, name = a.name] { ran.append(QString::fromLatin1(name)); });
    gone.reset();

    QuitSteps::runAsked();
    EXPECT_EQ(ran, QStringList{QStringLiteral("popups")});
    ran.clear();

    // aboutToQuit is a private signal: only the meta-object can emit it from here.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("bounds"), QStringLiteral("link relay"), QStringLiteral("imports"),
                                QStringLiteral("library"), QStringLiteral("another library"),
                                QStringLiteral("undoable deletion"), QStringLiteral("typed texts"),
                                QStringLiteral("work stopped")}));
    ran.clear();

    // A screen gone since is not asked either.
    library.reset();
    QuitSteps::runEnded();
    EXPECT_FALSE(ran.contains(QStringLiteral("library")));
    EXPECT_TRUE(ran.contains(QStringLiteral("another library")));
}

} // namespace
