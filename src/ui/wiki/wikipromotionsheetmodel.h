#pragma once

#include "platform/result.h"
#include "services/usagestats.h"
#include "storage/databaseerror.h"
#include "storage/source.h"
#include "storage/wiki.h"
#include "wiki/promotionchoices.h"
#include "wiki/wikipromotion.h"
#include "wiki/wikirouter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorlin::storage {
class EmbeddingRepository;
class SourceRepository;
class WikiRepository;
} // namespace quorlin::storage

namespace quorlin::ui::wiki {

// The promotion sheet without its widgets: the memos the user chose are routed to wiki pages,
// the user reviews the proposal in one of two modes, and the promotion files them. States:
//
//   loading (isComputing) --routing done--> ready --execute--> executing (isExecuting)
//   executing --result--> closed (onClose(true)); executing --failure--> ready, failure set
//   any state --cancel--> closed (onClose(false))
//
// onClose is called at most once. A promotion that finishes after the sheet closed, or after
// the model was destroyed, still announces itself ("wikiUpdated", re-synthesis, usage events,
// the success toast) but calls nothing more. `failure`, once set, stays until the sheet closes.
//
// Threads: GUI thread only. Routing and the promotion run on the work pool through the
// services given at creation; changed() tells the views to read the state again.
class WikiPromotionSheetModel : public QObject {
    Q_OBJECT

public:
    using Mode = quorlin::wiki::PromotionChoices::Mode;
    using DestinationGroup = quorlin::wiki::PromotionChoices::DestinationGroup;

    using Router = std::function<Result<QList<quorlin::wiki::WikiRoutingSuggestion>, storage::DatabaseError>(
        const QList<storage::Source> &)>;
    using WikiLoader = std::function<Result<QList<storage::Wiki>, storage::DatabaseError>()>;
    using Promoter = std::function<Result<quorlin::wiki::WikiPromotionResult, storage::DatabaseError>(
        const quorlin::wiki::WikiPromotionRequest &)>;
    using Resynthesizer = std::function<void(const QList<QPair<QString, QStringList>> &addedByWiki)>;

    // What the sheet calls; each runs off the GUI thread and must be safe there.
    struct Services {
        Router route;
        WikiLoader loadWikis;
        Promoter promote;
        // Unset when the application has no re-synthesizer yet: the promotion still runs.
        Resynthesizer resynthesizePromoted;
        // Counts "wiki_organize" and "wiki_created" per new page; empty counts nothing.
        services::UsageRecorder recordUsage;
    };
    // The running application's services: a WikiRouter over the three repositories, every page
    // of the wiki repository, executeWikiPromotion on its queue and resynthesizePromoted as
    // given (the re-synthesizer's, or unset while the application has none), counting with
    // recordUsage (the program's counters).
    static Services applicationServices(const storage::EmbeddingRepository &embeddings,
                                        const storage::WikiRepository &wikis,
                                        const storage::SourceRepository &sources,
                                        Resynthesizer resynthesizePromoted,
                                        services::UsageRecorder recordUsage);

    static inline const QString routingFailureText =
        QStringLiteral("어울리는 위키를 찾지 못했어요. 창을 닫고 다시 시도해 주세요.");
    static inline const QString promotionFailureText =
        QStringLiteral("위키에 넣지 못했어요. 다시 시도해 주세요.");

    WikiPromotionSheetModel(QList<storage::Source> sources, std::function<void(bool)> onClose,
                            Services services, QObject *parent = nullptr);

    const QList<storage::Source> &sources() const { return m_sources; }
    bool isComputing() const { return m_isComputing; }
    bool isExecuting() const { return m_isExecuting; }
    const std::optional<QString> &failure() const { return m_failure; }
    const std::optional<QString> &dropKey() const { return m_dropKey; }
    bool isClosed() const { return m_closed; }
    // The choices and every value derived from them (groups, recommended, titles, ...).
    const quorlin::wiki::PromotionChoices &choices() const { return m_choices; }

    // The failure when set, else the summary once loaded, else empty.
    QString footerText() const;
    // The mode control is offered once loaded and for at least two memos.
    bool isModeControlOffered() const { return !m_isComputing && m_sources.size() >= 2; }
    // "정리하기" is enabled: neither loading nor promoting, and some memo has a destination.
    bool canExecute() const;

    // Routes the memos once: later calls do nothing. On a routing failure the sheet keeps no
    // memos, shows routingFailureText and can only be cancelled.
    void loadSuggestions();

    void setMode(Mode mode);
    void pickSingle(const quorlin::wiki::DestinationChoice &choice);
    void setIncluded(const QString &memoId, bool on);
    void toggleAllIncluded();
    void setNewTitle(const QString &key, const QString &text);
    void moveGroup(const QString &key, const quorlin::wiki::DestinationChoice &choice);
    void removeGroup(const QString &key);
    void moveMemo(const QString &memoId, const std::optional<QString> &fromKey,
                  const quorlin::wiki::DestinationChoice &choice);
    void removeMemo(const QString &memoId, const QString &key);

    // A drag entered or left the group card of key; leaving clears dropKey only when it is
    // still that card's.
    void dragEntered(const QString &key);
    void dragLeft(const QString &key);
    // A drop of texts on the card of key: clears dropKey and applies them (see
    // PromotionChoices::handleDrop); false when none applied.
    bool handleDrop(const QStringList &texts, const QString &key);

    // Promotes the effective destinations when canExecute(); the success message is fixed now.
    void execute();
    // "취소": closes with false unless the sheet closed already.
    void cancel();

Q_SIGNALS:
    void changed();

private:
    // Applied on the GUI thread when the promotion has finished, whether or not the model (self)
    // still exists.
    static void finishPromotion(QPointer<WikiPromotionSheetModel> self,
                                Result<quorlin::wiki::WikiPromotionResult, storage::DatabaseError> outcome,
                                const QString &message, const Resynthesizer &resynthesize,
                                const services::UsageRecorder &recordUsage);
    void close(bool promoted);
    template <typename Change>
    void change(Change change);

    QList<storage::Source> m_sources;
    std::function<void(bool)> m_onClose;
    Services m_services;
    bool m_loadStarted = false;
    bool m_isComputing = true;
    bool m_isExecuting = false;
    bool m_closed = false;
    std::optional<QString> m_failure;
    std::optional<QString> m_dropKey;
    quorlin::wiki::PromotionChoices m_choices;
};

} // namespace quorlin::ui::wiki
