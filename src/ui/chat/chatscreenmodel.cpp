/*
 * Holds one conversation's messages, draft and answer state for its screen. Reads and writes go
 * through onStorage(), whose second callback updates the members and emits the signals. A question
 * passes from send(), which lists it at once as pending, to stored(), which starts its answer or
 * puts the text and files back in the box. When notifyAnswerStateChanged() sees pending end, it
 * reloads the messages and notes which load must arrive before the state counts as settled.
 * Service functions may be absent and are tested before use.
 */
#include "ui/chat/chatscreenmodel.h"

#include "chat/answermarkers.h"
#include "chat/chatattachmentchips.h"
#include "chat/chatdrafts.h"
#include "platform/eventnames.h"
#include "platform/log.h"
#include "platform/threading.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <type_traits>

namespace quorlin::ui::chat {

using quorlin::chat::ChatAttachmentChips;
using quorlin::chat::ChatDraft;
using quorlin::chat::ChatReference;
using quorlin::chat::ChatReferenceKind;
using quorlin::chat::stripUsedMarkers;

// attachmentNote() opens its note with this and questionText() searches for it in stored messages,
// so changing the text would leave the notes of older messages uncut.
const QString ChatScreenModel::attachmentNoteOpener = QStringLiteral("\n\n(붙인 파일: ");
// Also compared with the start of the last stored answer in isConversationTooLong(), so it has to
// match what those answers begin with.
const QString ChatScreenModel::tooLongNotice = QStringLiteral("⚠️ 대화가 너무 길어졌어요.");
const QString ChatScreenModel::saveFailedTitle = QStringLiteral("보내지 못했어요");
const QString ChatScreenModel::saveFailedMessage = QStringLiteral("질문을 저장하지 못했어요. 다시 보내 주세요.");

namespace {

const QString warningPrefix = QStringLiteral("⚠️ ");
const QString genericFailureText = QStringLiteral("이 질문에 대한 답을 받지 못했어요.");

// Whether the file's extension names an image type. An extension that names no type at all
// (the database answers its generic fallback) is not an image.
bool isImageByExtension(const QUrl &file)
{
    const QString extension = QFileInfo(file.path()).suffix().toLower();
    if (extension.isEmpty())
        return false;
    static const QMimeDatabase mimes;
    // Only the name is matched, so the file need not exist or be readable: "photo.PNG" is asked
    // about as "x.png" and counts as an image.
    const QMimeType type = mimes.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() && type.name().startsWith(QLatin1String("image/"));
}

// find, asked at most once per id: what it found is kept in found.
template <typename Record>
std::function<std::optional<Record>(const QString &)>
lookupOnce(const std::function<std::optional<Record>(const QString &)> &find, QHash<QString, Record> &found)
{
    // find and found are held by reference, so both must outlive the returned function; in
    // readMessages() they belong to the services and the result being filled. Ids that found
    // nothing are remembered in the function's own set, which is why it is mutable.
    return [&find, &found, missing = QSet<QString>()](const QString &id) mutable -> std::optional<Record> {
        if (const auto hit = found.constFind(id); hit != found.constEnd())
            return *hit;
        if (!find || missing.contains(id))
            return std::nullopt;
        std::optional<Record> record = find(id);
        if (record)
            found.insert(id, *record);
        else
            missing.insert(id);
        return record;
    };
}

} // namespace

ChatScreenModel::ChatScreenModel(Setup setup, QObject *parent) : QObject(parent), m_setup(std::move(setup))
{
    Q_ASSERT(isGuiThread());
    // The drafts are used without a test from here on, so unlike the service functions they must
    // be given.
    Q_ASSERT(m_setup.drafts);
}

ChatScreenModel::~ChatScreenModel()
{
    // Nobody shows the model any more.
    blockSignals(true);
    // Set before the store is closed, so that a read still waiting returns empty and a late
    // callback changes nothing.
    m_closing->store(true);
    // What was asked still ends as it would have, without the GUI thread waiting for a write
    // that another program's lock holds up: the storage thread goes on alone, and a question it
    // stores after its screen went starts its answer where the services said.
    const QString conversationId = m_setup.conversationId;
    for (const Storing &asked : std::as_const(m_storing)) {
        // Queued behind the save of the same question, so the shared saved flag has its result by
        // the time it is read. The work captures copies and never the model, which is gone by
        // then.
        m_storage.run(
            [asked, conversationId, start = m_setup.services.startAnswer, context = m_setup.services.answerContext] {
                if (!*asked.saved || !start || !context)
                    return;
                QMetaObject::invokeMethod(
                    context,
                    [asked, conversationId, start] { start(asked.question, conversationId, asked.files, asked.message.id); },
                    Qt::QueuedConnection);
            },
            [] {});
    }
    m_storage.close(platform::SerialStore::Close::detach);
}

template <typename Work, typename Done>
void ChatScreenModel::onStorage(Work work, Done done)
{
    m_storage.run(std::move(work), std::move(done));
}

QDateTime ChatScreenModel::now() const
{
    return m_setup.services.now ? m_setup.services.now() : QDateTime::currentDateTimeUtc();
}

// Covers the write as well as the answer: a question counts as pending from send() until stored()
// has handed it to startAnswer or given it back.
bool ChatScreenModel::isPending() const
{
    return !m_storing.isEmpty() || (m_setup.services.isPending && m_setup.services.isPending(m_setup.conversationId));
}

// An empty result means that no load so far has found the record, not that storage lacks it.
std::optional<storage::Source> ChatScreenModel::resolvedSource(const QString &id) const
{
    const auto found = m_sources.constFind(id);
    return found == m_sources.constEnd() ? std::nullopt : std::optional(*found);
}

std::optional<storage::Wiki> ChatScreenModel::resolvedWiki(const QString &id) const
{
    const auto found = m_wikis.constFind(id);
    return found == m_wikis.constEnd() ? std::nullopt : std::optional(*found);
}

QString ChatScreenModel::currentStreamingText() const
{
    return m_setup.services.streamingText ? m_setup.services.streamingText(m_setup.conversationId) : QString();
}

std::optional<ChatScreenModel::Failure> ChatScreenModel::currentFailure() const
{
    return m_setup.services.failure ? m_setup.services.failure(m_setup.conversationId) : std::nullopt;
}

std::optional<QString> ChatScreenModel::failedQuestion() const
{
    // While a load is settling, the question may still be last in the list although its answer is
    // already stored; offering it as failed would be wrong.
    if (isPending() || isSettling() || m_messages.isEmpty() || m_messages.last().role != storage::MessageRole::user)
        return std::nullopt;
    if (const auto failure = currentFailure())
        return failure->query;
    // With no recorded failure, the question is recovered from the stored message, without its
    // note about attached files.
    return questionText(m_messages.last().content);
}

bool ChatScreenModel::isConversationTooLong() const
{
    if (isPending() || isSettling())
        return false;
    // A failure that asks for a new chat decides at once. Otherwise only the last message counts,
    // and only if it is an answer that opens with the notice.
    if (const auto failure = currentFailure(); failure && failure->needsNewChat)
        return true;
    if (m_messages.isEmpty() || m_messages.last().role != storage::MessageRole::assistant)
        return false;
    return m_messages.last().content.startsWith(tooLongNotice);
}

QString ChatScreenModel::failureText() const
{
    const auto failure = currentFailure();
    if (!failure)
        return genericFailureText;
    // The leading mark is cut so that only the words remain: "⚠️ Busy" becomes "Busy".
    return failure->message.startsWith(warningPrefix) ? failure->message.mid(warningPrefix.size())
                                                       : failure->message;
}

void ChatScreenModel::prepare()
{
    Q_ASSERT(isGuiThread());
    m_wasPending = isPending();
    loadMessages();
    const ChatDraft draft = m_setup.drafts->draft(m_setup.conversationId);
    bool restored = false;
    // The draft fills only what is still empty, so it never replaces text or attachments the model
    // already holds.
    if (m_inputText.isEmpty() && !draft.text.isEmpty()) {
        m_inputText = draft.text;
        restored = true;
    }
    if (m_attachments.isEmpty() && !draft.attachments.isEmpty()) {
        m_attachments = draft.attachments;
        restored = true;
    }
    if (restored)
        Q_EMIT inputChanged();

    const auto pending = m_setup.services.takePendingQuestion
                             ? m_setup.services.takePendingQuestion(m_setup.conversationId)
                             : std::nullopt;
    if (!pending)
        return;
    if (isPending()) {
        // A second answer would be refused: the question waits in the box instead of being lost.
        m_inputText = m_inputText.isEmpty() ? pending->question : m_inputText + u'\n' + pending->question;
        ChatAttachmentChips::add(pending->attachments, m_attachments);
        storeDraft();
        Q_EMIT inputChanged();
        return;
    }
    m_attachments = pending->attachments;
    // send() takes its files from m_attachments, which is why they are set first. It leaves
    // m_inputText alone, so a restored draft's text stays in the box.
    send(pending->question);
}

void ChatScreenModel::loadMessages()
{
    Q_ASSERT(isGuiThread());
    if (!m_setup.services.loadMessages)
        return;
    // Loads are numbered so that each callback can tell whether it was asked before or after the
    // one that settling waits for.
    const quint64 asked = ++m_loadsAsked;
    // The work holds copies and the shared closing flag instead of the model, because it may still
    // run while the model is being destroyed.
    onStorage(
        [services = m_setup.services, id = m_setup.conversationId, closing = m_closing] {
            // A screen going away needs no messages: a read it asked for and that has not
            // started yet reads nothing.
            return closing->load() ? Loaded{} : readMessages(services, id);
        },
        [this, asked](const Loaded &loaded) {
            if (m_closing->load())
                return;
            // If two loads had been asked when the answer ended, m_settlingUntil is 3: loads 1 and
            // 2 may have read too early and settle nothing, while load 3 or a later one does.
            const bool settled = m_settlingUntil > 0 && asked >= m_settlingUntil;
            if (settled)
                m_settlingUntil = 0;
            // A failed read keeps the messages already shown. It still ends the settling, and
            // since no messagesChanged() follows, the new state has to be announced here.
            if (!loaded.messages) {
                logWarning(QStringLiteral("Failed to load messages: ") + loaded.error);
                if (settled)
                    Q_EMIT answerStateChanged();
                return;
            }
            showLoaded(loaded);
        });
}

// Runs as storage work, so it uses only its arguments and the result it returns, and no member of
// the model.
ChatScreenModel::Loaded ChatScreenModel::readMessages(const Services &services, const QString &conversationId)
{
    Loaded loaded;
    const auto read = services.loadMessages(conversationId);
    if (!read.ok()) {
        loaded.error = read.error().description();
        return loaded;
    }
    loaded.messages = read.value();
    // Each record is read once however many messages name it; what was found is kept for the
    // rows, which show the memos' pictures and previews.
    const auto findSource = lookupOnce(services.findSource, loaded.sources);
    const auto findWiki = lookupOnce(services.findWiki, loaded.wikis);
    for (const storage::Message &message : std::as_const(*loaded.messages)) {
        // A message without a list keeps what an earlier load resolved for it.
        if (message.sourceIds && !message.sourceIds->isEmpty())
            loaded.references.insert(message.id, resolveReferences(*message.sourceIds, findSource, findWiki));
    }
    return loaded;
}

void ChatScreenModel::showLoaded(const Loaded &loaded)
{
    m_messages = *loaded.messages;
    // A question still being stored stays listed: the read may have run before its write.
    for (const Storing &sent : std::as_const(m_storing)) {
        const bool listed = std::any_of(m_messages.cbegin(), m_messages.cend(),
                                        [&](const storage::Message &message) { return message.id == sent.message.id; });
        if (!listed)
            m_messages.append(sent.message);
    }
    // Merged and not replaced: entries of earlier loads stay, and a newly read record takes the
    // place of the one under the same id.
    m_refCache.insert(loaded.references);
    m_sources.insert(loaded.sources);
    m_wikis.insert(loaded.wikis);
    m_loaded = true;
    Q_EMIT messagesChanged();
}

// Stores the draft but emits nothing; inputChanged() is kept for changes that the model makes to
// the input itself.
void ChatScreenModel::setInputText(const QString &text)
{
    if (text == m_inputText)
        return;
    m_inputText = text;
    storeDraft();
}

void ChatScreenModel::setAttachments(const QList<QUrl> &attachments)
{
    if (attachments == m_attachments)
        return;
    m_attachments = attachments;
    storeDraft();
}

void ChatScreenModel::storeDraft()
{
    m_setup.drafts->store(m_setup.conversationId, ChatDraft{m_inputText, m_attachments});
}

// The text is copied out before the box is cleared, and send() then takes the attachments. With
// blank text the box is emptied but the attachments stay, because send() returns before it touches
// them.
void ChatScreenModel::submitInput()
{
    const QString question = m_inputText;
    m_inputText.clear();
    storeDraft();
    Q_EMIT inputChanged();
    send(question);
}

void ChatScreenModel::send(const QString &question)
{
    Q_ASSERT(isGuiThread());
    const QString trimmed = question.trimmed();
    if (trimmed.isEmpty())
        return;
    if (m_setup.services.recordQuestion)
        m_setup.services.recordQuestion();
    const QList<QUrl> files = m_attachments;
    m_attachments.clear();
    storeDraft();
    Q_EMIT inputChanged();

    storage::Message message;
    // The id is made before the write, so the listed message, the entry in m_storing and the
    // answer's request all name the same question from the start.
    message.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    message.conversationId = m_setup.conversationId;
    message.role = storage::MessageRole::user;
    message.content = trimmed + attachmentNote(files);
    message.createdAt = now();
    // Shown at once, pending: the write may wait for a busy database, and the question must
    // not seem lost meanwhile.
    const Storing storing{message, trimmed, files};
    // Added before any signal: a listener that asks failedQuestion() must find the conversation
    // pending, or the new last message would look like a question left without an answer.
    m_storing.append(storing);
    m_messages.append(message);
    Q_EMIT messagesChanged();
    Q_EMIT questionSent();
    notifyAnswerStateChanged();
    onStorage(
        [save = m_setup.services.saveMessage, message, saved = storing.saved]() -> Result<void, storage::DatabaseError> {
            // Without a save function the question fails like one sent to a closed database and
            // comes back to the box. The flag is shared with the entry in m_storing, where the
            // destructor's work reads it.
            auto result = save ? save(message) : Result<void, storage::DatabaseError>(fail(storage::DatabaseError::closed()));
            *saved = result.ok();
            return result;
        },
        [this, message, trimmed, files](const Result<void, storage::DatabaseError> &saved) {
            stored(message, trimmed, files, saved);
        });
}

void ChatScreenModel::stored(const storage::Message &message, const QString &question, const QList<QUrl> &files,
                             const Result<void, storage::DatabaseError> &saved)
{
    const auto isThisQuestion = [&](const Storing &sent) { return sent.message.id == message.id; };
    if (saved.ok()) {
        // Still pending while the answer starts: the state announces its failure cleared before
        // it marks the conversation pending, and that must not read as an answer that ended.
        if (m_setup.services.startAnswer)
            m_setup.services.startAnswer(question, m_setup.conversationId, files, message.id);
        m_storing.removeIf(isThisQuestion);
        notifyAnswerStateChanged();
        return;
    }
    // Matched by id, since several questions can be waiting for their writes at the same time.
    m_storing.removeIf(isThisQuestion);
    logWarning(QStringLiteral("Failed to save user message: ") + saved.error().description());
    m_messages.removeIf([&](const storage::Message &shown) { return shown.id == message.id; });
    Q_EMIT messagesChanged();
    // Back before whatever was typed or attached while the write waited.
    m_inputText = m_inputText.isEmpty() ? question : question + u'\n' + m_inputText;
    QList<QUrl> back = files;
    // The question's own files come first, then those attached since, skipping any that are
    // already there.
    for (const QUrl &file : std::as_const(m_attachments))
        if (!back.contains(file))
            back.append(file);
    m_attachments = back;
    storeDraft();
    Q_EMIT inputChanged();
    // Not an answer that ended: nothing stored to read again.
    m_wasPending = isPending();
    Q_EMIT answerStateChanged();
    m_actionError = saveFailedMessage;
    Q_EMIT actionErrorChanged();
}

void ChatScreenModel::notifyAnswerAppended(const QString &text)
{
    Q_ASSERT(isGuiThread());
    Q_EMIT answerAppended(text);
}

void ChatScreenModel::stopAnswer()
{
    if (m_setup.services.stopAnswer)
        m_setup.services.stopAnswer(m_setup.conversationId);
}

void ChatScreenModel::retry(const QString &question)
{
    if (m_setup.services.retryAnswer)
        m_setup.services.retryAnswer(m_setup.conversationId, question);
    // Reads the state again at once, so that m_wasPending is true if the retry made the
    // conversation pending and the end of that answer is noticed.
    notifyAnswerStateChanged();
}

void ChatScreenModel::requestNewChat()
{
    if (m_setup.services.requestNewChat)
        m_setup.services.requestNewChat();
}

void ChatScreenModel::reloadIfMine(const QStringList &conversationIds)
{
    if (conversationIds.contains(m_setup.conversationId))
        loadMessages();
}

bool ChatScreenModel::acceptDrop(const QList<QUrl> &urls)
{
    // add() works on a copy, so when it returns false the attachments, the draft and the box stay
    // as they were.
    QList<QUrl> files = m_attachments;
    if (!ChatAttachmentChips::add(urls, files))
        return false;
    m_attachments = files;
    storeDraft();
    Q_EMIT inputChanged();
    return true;
}

void ChatScreenModel::openReference(const ChatReference &reference)
{
    // The record is read again and not taken from m_sources or m_wikis, so one that the lookup no
    // longer returns opens nothing.
    if (reference.kind == ChatReferenceKind::memo) {
        onStorage([find = m_setup.services.findSource, id = reference.id] { return find ? find(id) : std::nullopt; },
                  [this](const std::optional<storage::Source> &memo) {
                      // A screen going away opens nothing.
                      if (memo && m_setup.onOpenSource && !m_closing->load())
                          m_setup.onOpenSource(*memo);
                  });
        return;
    }
    onStorage([find = m_setup.services.findWiki, id = reference.id] { return find ? find(id) : std::nullopt; },
              [this](const std::optional<storage::Wiki> &page) {
                  if (page && m_setup.onOpenWiki && !m_closing->load())
                      m_setup.onOpenWiki(*page);
              });
}

void ChatScreenModel::notifyAnswerStateChanged()
{
    const bool pending = isPending();
    // Only the step from pending to not pending asks for a reload; any other notice just updates
    // m_wasPending and is passed on.
    if (m_wasPending && !pending && m_setup.services.loadMessages) {
        // Names the load asked for on the next line, which raises the counter to this number. It
        // has to be set first, so that loads already under way do not count as settling.
        m_settlingUntil = m_loadsAsked + 1;
        loadMessages();
    }
    m_wasPending = pending;
    Q_EMIT answerStateChanged();
}

void ChatScreenModel::clearActionError()
{
    if (!m_actionError)
        return;
    m_actionError.reset();
    Q_EMIT actionErrorChanged();
}

QString ChatScreenModel::attachmentNote(const QList<QUrl> &files)
{
    QStringList names;
    // Images are left out: for a.pdf, b.png and c.txt the note lists "a.pdf, c.txt", and with
    // images alone there is no note.
    for (const QUrl &file : files)
        if (!isImageByExtension(file))
            names.append(QFileInfo(file.path()).fileName());
    if (names.isEmpty())
        return {};
    return attachmentNoteOpener + names.join(QStringLiteral(", ")) + u')';
}

QString ChatScreenModel::questionText(const QString &content)
{
    // The note stands at the end, so the last opener is the one to cut at; the same words earlier
    // in the question are kept.
    const qsizetype at = content.lastIndexOf(attachmentNoteOpener);
    return at < 0 ? content : content.left(at);
}

namespace {

// The "**" in text, read from its start without overlaps ("***" holds one).
qsizetype boldMarks(QStringView text)
{
    qsizetype marks = 0;
    for (qsizetype at = text.indexOf(QLatin1String("**")); at >= 0; at = text.indexOf(QLatin1String("**"), at + 2))
        ++marks;
    return marks;
}

// An odd number of "**" on the line being written: a bold span is still open.
QString withBoldClosed(const QString &stripped, bool open)
{
    return open ? stripped + QStringLiteral("**") : stripped;
}

QString withOpenBoldClosed(const QString &stripped)
{
    // Only the last line counts. Without a line feed lastIndexOf() gives -1, so the slice starts
    // at 0. "a **b" holds one mark and becomes "a **b**".
    const QStringView lastLine = QStringView(stripped).sliced(stripped.lastIndexOf(u'\n') + 1);
    return withBoldClosed(stripped, boldMarks(lastLine) % 2 == 1);
}

} // namespace

// Reads the whole text on every call, whereas StreamingDisplayText::of() keeps its count of the
// settled part between calls.
QString ChatScreenModel::streamingDisplayText(const QString &streamed)
{
    return withOpenBoldClosed(stripUsedMarkers(streamed));
}

QString StreamingDisplayText::of(const QString &streamed)
{
    const QString stripped = m_strip.strip(streamed);
    const QString &settled = m_strip.settled();
    // The size test also protects sliced() below, whose start must not lie beyond the end of the
    // text.
    if (m_strip.cleanedWhole() || stripped.size() < settled.size()) {
        // Settled anew (another answer, or one cleaned whole): counted anew.
        m_counted = -1;
        return withOpenBoldClosed(stripped);
    }
    // Only what follows the settled cleaning is read for each piece: a long line being written
    // is counted once up to there. No "**" spans that point, which a letter comes before.
    if (settled.size() != m_counted) {
        m_counted = settled.size();
        m_settledMarks = boldMarks(QStringView(settled).sliced(settled.lastIndexOf(u'\n') + 1));
    }
    const QStringView rest = QStringView(stripped).sliced(settled.size());
    const qsizetype lineFeed = rest.lastIndexOf(u'\n');
    // A line feed in the rest starts a new line, and the settled marks no longer matter. With
    // "**a" settled, a rest of " b**" makes two marks and nothing is added, while a line feed and
    // "**c" make one and the span is closed.
    const qsizetype marks = lineFeed >= 0 ? boldMarks(rest.sliced(lineFeed + 1)) : m_settledMarks + boldMarks(rest);
    return withBoldClosed(stripped, marks % 2 == 1);
}

QList<ChatReference> ChatScreenModel::resolveReferences(
    const QString &sourceIds, const std::function<std::optional<storage::Source>(const QString &)> &findSource,
    const std::function<std::optional<storage::Wiki>(const QString &)> &findWiki)
{
    QList<ChatReference> found;
    // The list's order and repeats are kept, and ids that find nothing are dropped.
    // "wiki:3,memo:7,9" looks for page 3, then memos 7 and 9.
    for (const QString &piece : sourceIds.split(u',')) {
        const qsizetype colon = piece.indexOf(u':');
        const QString prefix = colon < 0 ? QString() : piece.left(colon);
        if (prefix == QLatin1String("wiki")) {
            const QString id = piece.mid(colon + 1);
            const auto page = id.isEmpty() || !findWiki ? std::nullopt : findWiki(id);
            if (page)
                found.append(ChatReference{ChatReferenceKind::wiki, id, page->title, 0});
            continue;
        }
        // Without the "memo" prefix the whole piece is the memo's id, colon included: "x:7" is
        // looked up as "x:7". An empty piece, as after a trailing comma, is never looked up.
        const QString id = prefix == QLatin1String("memo") ? piece.mid(colon + 1) : piece;
        const auto memo = id.isEmpty() || !findSource ? std::nullopt : findSource(id);
        if (memo)
            found.append(ChatReference{ChatReferenceKind::memo, id, memo->displayTitle(), 0});
    }
    return found;
}

} // namespace quorlin::ui::chat
