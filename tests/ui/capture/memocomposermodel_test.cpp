/*
 * Drives a memo composer in its popup and tab forms against a SQL store and checks what is stored,
 * announced, asked on closing and kept after a failed save. The usual path is to build the
 * composer, call restoreDraft, edit, then wait for the future that save returns before looking at
 * rows, events and callbacks. Drafts, the Escape relay and the hand-driven clock belong to the
 * fixture and outlive each composer, so text, files or a cleared quote left under a draft key
 * reach the next composer using that key. Events are posted, so they have to be delivered before
 * they are counted.
 */
#include "ui/capture/memocomposermodel.h"

#include "capture/capturefixture.h"
#include "capture/composerdrafts.h"
#include "capture/dialogescaperelay.h"
#include "platform/eventnames.h"
#include "support/eventpolls.h"
#include "support/manualdelayedcalls.h"
#include "support/storagefailure.h"

#include <QSet>
#include <QSignalSpy>

#include <algorithm>

#include <gtest/gtest.h>

using namespace quorlin;
using namespace quorlin::test;
using capture::CapturedText;
using capture::ComposerDrafts;
using capture::DialogEscapeRelay;
using ui::captureui::ComposerChrome;
using ui::captureui::MemoComposerModel;

namespace {

// The default key for composers in these tests. Tests that build several composers in turn share
// it, so they rely on a successful save dropping the draft or remove it themselves.
const QString kDraft = QStringLiteral("D4A7C0DE-0000-4000-8000-000000000001");

// The spaces around the content are deliberate: typed text is stored trimmed, while the quote is
// expected back with its spaces intact.
const CapturedText kQuote{QStringLiteral("  인용한 문장  "), QStringLiteral("Firefox"),
                          QStringLiteral("기사 제목"), QStringLiteral("https://example.org/a")};

// Holds what composers share within one test. Composers get raw pointers to these members, and
// since they are locals of the test bodies they are gone before the fixture's members are
// destroyed.
class MemoComposerModelTest : public CaptureFixture {
protected:
    // Builds the composer without restoring its draft. Until the test calls restoreDraft, Escape
    // is ignored and edits are not written to m_drafts, so most tests call it straight away.
    std::unique_ptr<MemoComposerModel> composer(ComposerChrome chrome,
                                                std::optional<CapturedText> quote = std::nullopt,
                                                const QString &draftId = kDraft)
    {
        MemoComposerModel::Setup setup;
        setup.chrome = chrome;
        setup.draftId = draftId;
        setup.quote = std::move(quote);
        setup.repository = m_repository.get();
        setup.wakeQueue = wakeCounter();
        // Only a popup listens to the relay; a tab gets none, so pressing Escape in these tests
        // can only reach popups.
        setup.escape = chrome == ComposerChrome::popup ? &m_escape : nullptr;
        // Called for tabs only. The value is empty when the save wrote files but no memo, so the
        // number of entries and their content are checked separately.
        setup.onSaved = [this](const std::optional<storage::Source> &source) {
            m_saved.append(source);
        };
        // Only counts, and leaves the draft alone. A draft missing after a save was therefore
        // removed by the save, not by this callback.
        setup.dismiss = [this] { ++m_dismissed; };
        setup.drafts = &m_drafts;
        setup.delayedCalls = &m_clock;
        return std::make_unique<MemoComposerModel>(std::move(setup));
    }

    QUrl file(const QString &name, const QByteArray &bytes)
    {
        return QUrl::fromLocalFile(writeInbox(name, bytes));
    }

    // Waits for a started import without a clock: the future ends when the last file is done.
    // Until the whole save has ended: its row written and handed back, then its files imported.
    void finishImports(QFuture<void> imports)
    {
        // A failed ASSERT here returns from this helper only; the calling test carries on with its
        // own checks.
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return imports.isFinished(); }));
        deliverEvents();
    }

    // Keeps the order of arrival, so the last match is the latest event.
    QList<ReceivedEvent> eventsNamed(const QString &name) const
    {
        QList<ReceivedEvent> found;
        for (const ReceivedEvent &event : m_events)
            if (event.name == name)
                found.append(event);
        return found;
    }
    QStringList toasts() const
    {
        QStringList messages;
        for (const ReceivedEvent &event : eventsNamed(events::captureSaved))
            messages.append(event.userInfo.value(events::keys::message).toString());
        return messages;
    }
    QList<storage::Source> storedOfType(storage::SourceType type)
    {
        // Reads through the queue, so the result is what was really stored, not what the composer
        // reported.
        auto rows = m_queue->read([](storage::SqlConnection &db) {
            return storage::SourceRepository::fetchAllNewestFirst(db);
        });
        QList<storage::Source> found;
        for (const storage::Source &source : rows.value())
            if (source.type == type)
                found.append(source);
        return found;
    }

    // Shared by all composers of a test, as the drafts are in the case where several tabs are open
    // at once.
    ComposerDrafts m_drafts;
    quorlin::test::ManualDelayedCalls m_clock;
    DialogEscapeRelay m_escape;
    QList<std::optional<storage::Source>> m_saved;
    int m_dismissed = 0;
};

TEST_F(MemoComposerModelTest, WhatCanBeSavedAndWhatClosingAsks)
{
    // The canSave column also decides the closing behaviour: what can be saved is what closing
    // would lose. A null discardTitle means nothing is asked. Text takes precedence over files,
    // and files over the quote, in the question shown.
    const struct {
        const char *name;
        QString text;
        bool quote;
        bool clearQuote;
        int files;
        bool canSave;
        const char *discardTitle;
    } cases[] = {
        {"blank text only", QStringLiteral("  \n\t "), false, false, 0, false, nullptr},
        {"typed text", QStringLiteral("\n메모\n"), false, false, 0, true, "작성 중인 메모를 버릴까요?"},
        {"quote alone", QString(), true, false, 0, true, "가져온 인용을 버릴까요?"},
        {"removed quote", QString(), true, true, 0, false, nullptr},
        {"files win over the quote", QString(), true, false, 2, true, "가져온 파일 2개를 버릴까요?"},
        {"text wins over files", QStringLiteral("x"), false, false, 1, true,
         "작성 중인 메모를 버릴까요?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_dismissed = 0;
        // Escape only asks in the savable cases, so their drafts stay. Without this, the two files
        // of one case would be restored into the next, and a cleared quote would stay cleared.
        m_drafts.removeDraft(kDraft);
        auto model = composer(ComposerChrome::popup, c.quote ? std::optional(kQuote) : std::nullopt);
        model->restoreDraft();
        model->setNoteText(c.text);
        if (c.clearQuote)
            model->clearQuote();
        // Each file needs its own name (f0.txt, f1.txt), because a file already attached is
        // skipped and the count in the title would fall short.
        for (int i = 0; i < c.files; ++i)
            model->addFiles({file(QStringLiteral("f%1.txt").arg(i), "x")});
        EXPECT_EQ(model->canSave(), c.canSave);

        // Escape asks first when something would be lost, else closes at once.
        m_escape.press();
        // Blank text gives canSave false, so no question and one dismissal; typed text gives true,
        // so the question is shown and the count stays 0.
        EXPECT_EQ(model->showsDiscardConfirm(), c.canSave);
        EXPECT_EQ(m_dismissed, c.canSave ? 0 : 1);
        if (c.discardTitle) {
            EXPECT_EQ(model->discardTitle(), QString::fromUtf8(c.discardTitle));
        }
        // Saving what cannot be saved does nothing.
        if (!c.canSave) {
            // The future must finish even when there is nothing to save, or this wait would time
            // out.
            finishImports(model->save());
            EXPECT_EQ(rowCount(), 0);
            EXPECT_EQ(eventNames(), QStringList());
        }
    }
}

TEST_F(MemoComposerModelTest, DiscardConfirmationAndCloseButton)
{
    auto model = composer(ComposerChrome::popup);
    model->restoreDraft();
    model->setNoteText(QStringLiteral("쓰던 글"));
    // Takes the same route as Escape: with text typed it only raises the question, and m_dismissed
    // stays 0 until confirmDiscard.
    model->requestClose();
    ASSERT_TRUE(model->showsDiscardConfirm());
    model->cancelDiscard();
    EXPECT_FALSE(model->showsDiscardConfirm());
    EXPECT_EQ(m_dismissed, 0);
    // Every further press counts again.
    m_escape.press();
    EXPECT_TRUE(model->showsDiscardConfirm());
    model->confirmDiscard();
    EXPECT_EQ(m_dismissed, 1);
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(MemoComposerModel::discardMessage, QStringLiteral("저장하지 않고 닫으면 되돌릴 수 없어요."));
}

TEST_F(MemoComposerModelTest, EscapeBeforeTheComposerIsShownIsNotAPress)
{
    // Of three presses, the first comes before the composer exists and the second before its draft
    // is restored. Only the third counts, and as the composer is empty it closes without asking. A
    // remembered early press would push the count past 1.
    m_escape.press();
    auto model = composer(ComposerChrome::popup);
    m_escape.press();
    EXPECT_EQ(m_dismissed, 0);
    model->restoreDraft();
    m_escape.press();
    EXPECT_EQ(m_dismissed, 1);
}

TEST_F(MemoComposerModelTest, DraftIsRestoredAndWrittenThroughOnlyAfterwards)
{
    const QUrl kept = file(QStringLiteral("kept.pdf"), "x");
    m_drafts.setText(kDraft, QStringLiteral("이어 쓰기"));
    m_drafts.setAttachments(kDraft, {kept});
    m_drafts.setQuoteCleared(kDraft, true);
    int changes = 0;
    // Set after the draft is filled, so the three writes above are not counted and any change seen
    // later comes from a composer.
    m_drafts.setOnChange([&] { ++changes; });

    auto model = composer(ComposerChrome::popup, kQuote);
    QSignalSpy textChanged(model.get(), &MemoComposerModel::noteTextChanged);
    model->restoreDraft();
    EXPECT_EQ(model->noteText(), QStringLiteral("이어 쓰기"));
    EXPECT_EQ(model->attachments(), QList<QUrl>{kept});
    EXPECT_TRUE(model->quoteCleared());
    // The setup does pass a quote, but the cleared mark in the draft wins over it; otherwise a
    // removed quote would come back whenever the composer is rebuilt.
    EXPECT_FALSE(model->isQuoteShown());
    EXPECT_EQ(textChanged.count(), 1);
    EXPECT_EQ(changes, 0) << "restoring writes nothing back";

    model->setNoteText(QStringLiteral("이어 쓰기!"));
    model->removeAttachment(kept);
    EXPECT_EQ(m_drafts.draft(kDraft).text, QStringLiteral("이어 쓰기!"));
    EXPECT_EQ(m_drafts.draft(kDraft).attachments, QList<QUrl>());
    // One change for the text and one for the removed file: each edit is written through at once,
    // not gathered until later.
    EXPECT_EQ(changes, 2);

    // A composer that is not on screen yet keeps its edits to itself.
    auto hidden = composer(ComposerChrome::popup, std::nullopt, QStringLiteral("other"));
    hidden->setNoteText(QStringLiteral("not yet"));
    EXPECT_FALSE(m_drafts.hasContent(QStringLiteral("other")));
}

// The folder comes with the draft's key, set by whoever opened the tab: tabs open at once keep
// their own, and one opened without a folder files nowhere.
TEST_F(MemoComposerModelTest, EachTabFilesIntoTheFolderItsDraftWasOpenedWith)
{
    const std::optional<QString> folders[] = {QStringLiteral("업무/회의"), QStringLiteral("연구"), std::nullopt};
    std::vector<std::unique_ptr<MemoComposerModel>> tabs;
    // All three tabs are opened before the first is saved. A folder kept in one shared place would
    // then show up as the last one set for every memo, which saving each tab right after opening
    // it would hide.
    for (qsizetype i = 0; i < 3; ++i) {
        const QString key = QStringLiteral("tab%1").arg(i);
        if (folders[i])
            m_drafts.setFolder(key, folders[i]);
        tabs.push_back(composer(ComposerChrome::tab, std::nullopt, key));
        tabs.back()->restoreDraft();
    }
    for (qsizetype i = 0; i < 3; ++i) {
        tabs[i]->setNoteText(QStringLiteral("메모 %1").arg(i));
        finishImports(tabs[i]->save());
    }
    ASSERT_EQ(m_saved.size(), 3);
    // The saves were awaited one by one, so entry i belongs to tab i.
    for (qsizetype i = 0; i < 3; ++i) {
        ASSERT_TRUE(m_saved[i]);
        EXPECT_EQ(m_saved[i]->folder, folders[i]) << i;
    }
}

TEST_F(MemoComposerModelTest, AddingFilesSkipsDuplicatesAndRefusesSpreadsheets)
{
    auto model = composer(ComposerChrome::tab);
    model->restoreDraft();
    const QUrl pdf = file(QStringLiteral("a.pdf"), "x");
    const QUrl sheet = file(QStringLiteral("표.xlsx"), "x");
    // True means at least one file was taken: the PDF is added although the spreadsheet beside it
    // is refused. The second call adds nothing and returns false.
    EXPECT_TRUE(model->addFiles({pdf, sheet}));
    EXPECT_FALSE(model->addFiles({pdf}));
    EXPECT_EQ(model->attachments(), QList<QUrl>{pdf});
    EXPECT_EQ(m_drafts.draft(kDraft).attachments, QList<QUrl>{pdf});
    deliverEvents();
    const auto rejected = eventsNamed(rejectDropCommand);
    // One event for two calls: the duplicate PDF is skipped silently, and only the refused type is
    // reported, by file name without its path.
    ASSERT_EQ(rejected.size(), 1);
    EXPECT_EQ(rejected[0].userInfo.value(QStringLiteral("names")).toStringList(),
              QStringList{QStringLiteral("표.xlsx")});

    model->setDropTargeted(true, false);
    EXPECT_TRUE(model->isDropTarget());
    model->setDropTargeted(true, true);
    EXPECT_FALSE(model->isDropTarget()) << "the program's own drags are no file drop";
}

TEST_F(MemoComposerModelTest, SavedMemoRowsFollowTheQuote)
{
    // The application column stands for the whole quote: when it is empty, the window title and
    // URL must be empty too. Typed text loses its outer blanks, so "\n\n  메모 본문  \n" is stored as
    // "메모 본문", but blanks inside the quote's own text stay.
    const struct {
        const char *name;
        bool quote;
        bool clearQuote;
        QString text;
        storage::SourceType type;
        std::optional<QString> content;
        std::optional<QString> userNote;
        std::optional<QString> application;
        const char *toast;
    } cases[] = {
        {"memo", false, false, QStringLiteral("\n\n  메모 본문  \n"), storage::SourceType::note,
         QStringLiteral("메모 본문"), std::nullopt, std::nullopt, "저장했어요"},
        {"quote alone", true, false, QString(), storage::SourceType::selectedText,
         kQuote.content, std::nullopt, kQuote.application, "저장했어요 · 인용"},
        {"quote with a note", true, false, QStringLiteral("  생각  "),
         storage::SourceType::selectedText, kQuote.content, QStringLiteral("생각"),
         kQuote.application, "저장했어요 · 인용"},
        {"removed quote", true, true, QStringLiteral("내 글"), storage::SourceType::note,
         QStringLiteral("내 글"), std::nullopt, std::nullopt, "저장했어요"},
    };
    int saves = 0;
    // Rows of earlier cases stay in the store, so the new row is found as the one whose id was not
    // seen before, without relying on its place in the list.
    QSet<QString> seen;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto model = composer(ComposerChrome::popup, c.quote ? std::optional(kQuote) : std::nullopt);
        model->restoreDraft();
        model->setNoteText(c.text);
        if (c.clearQuote)
            model->clearQuote();
        finishImports(model->save());
        ++saves;

        EXPECT_EQ(m_dismissed, saves);
        EXPECT_TRUE(m_saved.isEmpty()) << "a popup only closes";
        // The next case reuses the key without clearing it, so a draft left here would leak into
        // it.
        EXPECT_FALSE(m_drafts.hasContent(kDraft));
        EXPECT_EQ(m_wakes, saves);
        // Each save adds two events, the stored row first and then the toast. After the third case
        // there are six, and indexes 4 and 5 belong to that case.
        ASSERT_EQ(m_events.size(), 2 * saves);
        EXPECT_EQ(m_events[2 * saves - 2].name, events::sourceSaved);
        EXPECT_EQ(m_events[2 * saves - 1].name, events::captureSaved);
        EXPECT_EQ(toasts().constLast(), QString::fromUtf8(c.toast));

        ASSERT_EQ(rowCount(), saves);
        const auto rows = m_queue->read([](storage::SqlConnection &db) {
            return storage::SourceRepository::fetchAllNewestFirst(db);
        });
        ASSERT_TRUE(rows.ok());
        const auto added = std::find_if(rows.value().cbegin(), rows.value().cend(),
                                        [&](const storage::Source &s) { return !seen.contains(s.id); });
        ASSERT_NE(added, rows.value().cend());
        const storage::Source &row = *added;
        seen.insert(row.id);
        EXPECT_EQ(row.type, c.type);
        EXPECT_EQ(row.content, c.content);
        EXPECT_EQ(row.userNote, c.userNote);
        EXPECT_EQ(row.application, c.application);
        EXPECT_EQ(row.windowTitle, c.application ? kQuote.windowTitle : std::nullopt);
        EXPECT_EQ(row.url, c.application ? kQuote.url : std::nullopt);
        EXPECT_EQ(row.title, std::nullopt);
        EXPECT_EQ(row.processingStatus, storage::ProcessingStatus::pending);
        EXPECT_EQ(row.folder, std::nullopt);
    }
}

TEST_F(MemoComposerModelTest, TabSaveFilesTheMemoAndItsFilesIntoTheFolder)
{
    m_drafts.setFolder(kDraft, QStringLiteral("연구"));
    auto model = composer(ComposerChrome::tab);
    model->restoreDraft();
    model->setNoteText(QStringLiteral("자료 정리"));
    // The middle file ends in the lone byte E9, which is not valid UTF-8, so its import fails
    // while the other two succeed.
    model->addFiles({file(QStringLiteral("one.txt"), "1"),
                     file(QStringLiteral("broken.txt"), "caf\xE9"),
                     file(QStringLiteral("three.md"), "3")});
    // The future is kept because it is the only way to wait for the import once the composer is
    // gone.
    QFuture<void> imports = model->save();
    // The composer goes away once the memo's row is back; the import carries on without it.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !model->isSaving(); }));
    ASSERT_EQ(m_saved.size(), 1);
    ASSERT_TRUE(m_saved[0]);
    EXPECT_EQ(m_saved[0]->folder, QStringLiteral("연구"));
    // Destroyed before the import is awaited: the folder, the toast and the wake calls for the
    // files must not depend on the composer still being there.
    model.reset();
    finishImports(imports);

    EXPECT_EQ(toasts(), QStringList{QStringLiteral("저장했어요 · 파일 2개 · 1개는 못 읽었어요")});
    const auto memos = storedOfType(storage::SourceType::note);
    ASSERT_EQ(memos.size(), 1);
    EXPECT_EQ(memos[0].folder, QStringLiteral("연구"));
    const auto files = storedOfType(storage::SourceType::file);
    ASSERT_EQ(files.size(), 2);
    for (const storage::Source &source : files)
        EXPECT_EQ(source.folder, QStringLiteral("연구")) << source.windowTitle->toStdString();
    // The memo and each imported file announce themselves and wake the queue.
    EXPECT_EQ(eventsNamed(events::sourceSaved).size(), 3);
    EXPECT_EQ(m_wakes, 3);
    EXPECT_FALSE(m_drafts.hasContent(kDraft));
}

TEST_F(MemoComposerModelTest, FilesOnlyWriteNoMemo)
{
    // Both rounds use the same key, so the popup starts empty only because the tab's save dropped
    // its draft. Text of blanks alone counts as no text, hence no note row.
    for (const ComposerChrome chrome : {ComposerChrome::tab, ComposerChrome::popup}) {
        auto model = composer(chrome);
        model->restoreDraft();
        model->setNoteText(QStringLiteral("   "));
        model->addFiles({file(QStringLiteral("a.txt"), "a"), file(QStringLiteral("b.png"), "x")});
        finishImports(model->save());
    }
    ASSERT_EQ(m_saved.size(), 1);
    EXPECT_EQ(m_saved[0], std::nullopt) << "the tab goes to the library";
    EXPECT_EQ(m_dismissed, 1) << "the popup closes";
    EXPECT_EQ(storedOfType(storage::SourceType::note).size(), 0);
    // Two files from each of the two composers and no memo rows.
    EXPECT_EQ(rowCount(), 4);
    EXPECT_EQ(toasts(), QStringList({QStringLiteral("저장했어요 · 파일 2개"),
                                     QStringLiteral("저장했어요 · 파일 2개")}));
}

TEST_F(MemoComposerModelTest, AttachmentToasts)
{
    // An empty message means no memo was written, only files. The unread count is total minus
    // imported, so 2 of 3 gives 2 files and 1 unread. With no memo and nothing imported the text
    // turns from saved to failed, as nothing was stored at all.
    const struct {
        std::optional<QString> message;
        int imported;
        int total;
        const char *toast;
    } cases[] = {
        {QStringLiteral("저장했어요"), 2, 2, "저장했어요 · 파일 2개"},
        {QStringLiteral("저장했어요 · 인용"), 2, 3, "저장했어요 · 인용 · 파일 2개 · 1개는 못 읽었어요"},
        {QStringLiteral("저장했어요"), 0, 1, "저장했어요 · 1개는 못 읽었어요"},
        {std::nullopt, 2, 2, "저장했어요 · 파일 2개"},
        {std::nullopt, 0, 2, "파일을 가져오지 못했어요 · 2개는 못 읽었어요"},
        {std::nullopt, 2, 3, "저장했어요 · 파일 2개 · 1개는 못 읽었어요"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MemoComposerModel::attachmentToast(c.message, c.imported, c.total),
                  QString::fromUtf8(c.toast));
}

// A failed save used to show only in the popup's footer: the tab, which has no footer, said
// nothing. Both chromes now expose saveError and the tab also posts a failure toast.
TEST_F(MemoComposerModelTest, FailedSaveShowsInBothChromes)
{
    // Closing the queue makes every write fail for the rest of the test, so the check for imported
    // attachments looks at stored files, not at rows.
    m_queue->close();
    for (const ComposerChrome chrome : {ComposerChrome::popup, ComposerChrome::tab}) {
        SCOPED_TRACE(chrome == ComposerChrome::tab ? "tab" : "popup");
        m_events.clear();
        auto model = composer(chrome);
        model->restoreDraft();
        model->setNoteText(QStringLiteral("잃으면 안 되는 글"));
        const QUrl attached = file(QStringLiteral("keep.txt"), "k");
        model->addFiles({attached});
        finishImports(model->save());

        EXPECT_EQ(model->saveError(), MemoComposerModel::saveFailedMessage);
        EXPECT_EQ(MemoComposerModel::saveFailedMessage, QStringLiteral("저장하지 못했어요. 다시 눌러 주세요."));
        if (chrome == ComposerChrome::tab) {
            ASSERT_EQ(eventNames(), QStringList{failureToastCommand});
            EXPECT_EQ(m_events[0].userInfo.value(events::keys::message).toString(),
                      MemoComposerModel::saveFailedMessage);
        } else {
            EXPECT_EQ(eventNames(), QStringList());
        }
        EXPECT_EQ(m_wakes, 0);
        EXPECT_EQ(storedFiles(), QStringList()) << "no attachment was imported";
        EXPECT_EQ(m_dismissed, 0);
        EXPECT_TRUE(m_saved.isEmpty());
        EXPECT_EQ(model->noteText(), QStringLiteral("잃으면 안 되는 글"));
        EXPECT_EQ(model->attachments(), QList<QUrl>{attached});
        EXPECT_EQ(m_drafts.draft(kDraft).text, QStringLiteral("잃으면 안 되는 글"));

        // The next attempt clears the error before it tries again.
        QList<std::optional<QString>> errors;
        // Records the value at each signal, so the list shows the order: first empty, then the
        // message again. An error left standing during the second try would lack the leading empty
        // entry.
        QObject::connect(model.get(), &MemoComposerModel::saveErrorChanged, model.get(),
                         [&] { errors.append(model->saveError()); });
        finishImports(model->save());
        EXPECT_EQ(errors, (QList<std::optional<QString>>{std::nullopt,
                                                          MemoComposerModel::saveFailedMessage}));
        // The failed save keeps its draft on purpose. Without this the tab would start with the
        // popup's text and attachment already restored.
        m_drafts.removeDraft(kDraft);
    }
}

// A full disk or another program's lock is told as such in the footer and in the tab's toast,
// and the text waits for the next try.
TEST_F(MemoComposerModelTest, AFailedSaveSaysWhyInKorean)
{
    using Failure = quorlin::test::StorageFailure;
    for (const Failure::Kind kind : {Failure::Kind::full, Failure::Kind::locked}) {
        SCOPED_TRACE(Failure::name(kind));
        m_events.clear();
        auto model = composer(ComposerChrome::tab);
        model->restoreDraft();
        model->setNoteText(Failure::bigText());
        {
            // The failure lasts until the end of this block, so the save and the checks after it
            // all run while the database refuses writes.
            const Failure failure(*m_queue, kind);
            finishImports(model->save());
            EXPECT_EQ(model->saveError(), Failure::shownText(kind));
            ASSERT_EQ(eventNames(), QStringList{failureToastCommand});
            EXPECT_EQ(m_events[0].userInfo.value(events::keys::message).toString(), Failure::shownText(kind));
            EXPECT_EQ(model->noteText(), Failure::bigText());
            EXPECT_EQ(m_dismissed, 0);
        }
        m_drafts.removeDraft(kDraft);
    }
}

// A tab's save that another program's lock kept out is tried again on its own (told once, not at
// every try) until the memo is stored; the tab then moves on as after a pressed save.
TEST_F(MemoComposerModelTest, ATabsFailedSaveIsTriedAgainOnItsOwnUntilStored)
{
    using Failure = quorlin::test::StorageFailure;
    auto model = composer(ComposerChrome::tab);
    model->restoreDraft();
    model->setNoteText(QStringLiteral("잠긴 동안 쓴 새 메모"));
    {
        const Failure failure(*m_queue, Failure::Kind::locked);
        finishImports(model->save());
        EXPECT_EQ(model->saveError(), Failure::shownText(Failure::Kind::locked));
        // Makes the delayed retry fall due. The retry itself runs asynchronously, so the wait that
        // follows is needed before its outcome can be read.
        m_clock.advance(MemoComposerModel::saveRetryDelay); // still held
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !model->isSaving(); }));
        deliverEvents();
        EXPECT_EQ(model->saveError(), Failure::shownText(Failure::Kind::locked));
        // The events are not cleared after the first failure, so a single entry here proves that
        // the second failure posted no toast of its own.
        EXPECT_EQ(eventNames(), QStringList{failureToastCommand});
        EXPECT_TRUE(m_saved.isEmpty());
    }
    // The failed retry has scheduled another one, so one more delay is enough now that the lock is
    // gone, with no keystroke or press.
    m_clock.advance(MemoComposerModel::saveRetryDelay);
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !m_saved.isEmpty(); }));
    // Its toast is posted: it arrives here, not in the next test.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return eventNames().contains(events::captureSaved); }));
    EXPECT_FALSE(model->saveError().has_value());
    const auto notes = storedOfType(storage::SourceType::note);
    // Three tries were made in all, and the two failed ones must leave no row behind.
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].content, QStringLiteral("잠긴 동안 쓴 새 메모"));
}

TEST_F(MemoComposerModelTest, FolderThatCannotBeAppliedLeavesTheMemoUnfiled)
{
    // Refuses only updates of the folder column, so inserting rows still works. This relies on the
    // folder being set by an UPDATE after the insert; a folder written within the INSERT would not
    // fire the trigger.
    exec(QStringLiteral("CREATE TRIGGER refuse_folder BEFORE UPDATE OF folder ON source "
                        "BEGIN SELECT RAISE(ABORT, 'no filing'); END"));
    m_drafts.setFolder(kDraft, QStringLiteral("보관"));
    auto model = composer(ComposerChrome::tab);
    model->restoreDraft();
    model->setNoteText(QStringLiteral("남는 메모"));
    model->addFiles({file(QStringLiteral("a.txt"), "a")});
    finishImports(model->save());

    EXPECT_EQ(rowCount(), 2);
    for (const auto type : {storage::SourceType::note, storage::SourceType::file}) {
        const auto rows = storedOfType(type);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].folder, std::nullopt);
    }
    // The toast is the usual one: the refused folder costs neither the memo nor the file, and the
    // message does not mention it.
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("저장했어요 · 파일 1개")});
}

} // namespace
