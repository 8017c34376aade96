#pragma once

#include "chat/chatengineprotocol.h"

#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace quorlin::app::test {

// A chat engine that plays a script: a prepare error or a context, the pieces it streams, then
// an error, a wait until the answer is cancelled, or the joined pieces as the answer. Records
// what it was asked. Any thread.
class ScriptedChatEngine : public chat::ChatEngineProtocol {
public:
    struct Script {
        std::optional<storage::DatabaseError> prepareError;
        chat::AnswerContext context;
        QStringList pieces;
        std::function<void()> afterPieces; // runs on the worker once the pieces are out
        bool blockUntilCancelled = false;
        std::optional<services::ChatCompletionError> streamError;
        std::optional<QString> title = QStringLiteral("엔진이 지은 제목");
    };

    explicit ScriptedChatEngine(Script script) : m_script(std::move(script)) {}

    Result<chat::AnswerContext, storage::DatabaseError>
    prepareAnswer(const QString &question, const QString &, const QList<chat::ChatAttachment> &attachments) const override
    {
        {
            std::lock_guard lock(m_mutex);
            m_questions.append(question);
            m_attachments.append(attachments);
        }
        if (m_script.prepareError)
            return fail(*m_script.prepareError);
        return m_script.context;
    }

    Result<QString, services::ChatCompletionError>
    streamAnswer(const QJsonArray &, const DeltaHandler &onDelta,
                 const services::CancellationToken &token) const override
    {
        for (const QString &piece : m_script.pieces)
            onDelta(piece);
        // The waits below end by the GUI thread's doing, and Qt 6.4's raster painter splits large
        // fills over the global pool and waits for them: with one core (a taskset) the pool has
        // one thread, this one, and the two would wait for each other. The thread is lent back
        // to the pool while it waits.
        QThreadPool::globalInstance()->releaseThread();
        const struct Reserve {
            ~Reserve() { QThreadPool::globalInstance()->reserveThread(); }
        } reserve;
        if (m_script.afterPieces)
            m_script.afterPieces();
        if (m_script.blockUntilCancelled) {
            m_blocking = true;
            while (!token.isCancelled())
                QThread::msleep(1);
            return fail(services::ChatCompletionError(
                services::HttpError{services::HttpError::Kind::cancelled, QString()}));
        }
        if (m_script.streamError)
            return fail(*m_script.streamError);
        return m_script.pieces.join(QString());
    }

    std::optional<QString> generateTitle(const QString &, const services::CancellationToken &) const override
    {
        ++m_titleRequests;
        return m_script.title;
    }

    bool isBlocking() const { return m_blocking; }
    int titleRequests() const { return m_titleRequests; }
    QStringList questions() const
    {
        std::lock_guard lock(m_mutex);
        return m_questions;
    }
    QList<QList<chat::ChatAttachment>> preparedAttachments() const
    {
        std::lock_guard lock(m_mutex);
        return m_attachments;
    }

private:
    Script m_script;
    mutable std::mutex m_mutex;
    mutable QStringList m_questions;                         // guarded by m_mutex
    mutable QList<QList<chat::ChatAttachment>> m_attachments; // guarded by m_mutex
    mutable std::atomic_bool m_blocking{false};
    mutable std::atomic_int m_titleRequests{0};
};

// Scripts of the engine: pieces streamed and the answer they make; the same, then a wait until
// the answer is stopped.
inline ScriptedChatEngine::Script streaming(const QStringList &pieces)
{
    ScriptedChatEngine::Script script;
    script.pieces = pieces;
    return script;
}

inline ScriptedChatEngine::Script blocking(const QStringList &pieces = {})
{
    ScriptedChatEngine::Script script = streaming(pieces);
    script.blockUntilCancelled = true;
    return script;
}

} // namespace quorlin::app::test
