/*
 * Builds the promotion sheet from the application's repositories, opens it over the given window
 * and returns at once with a guarded pointer.
 */
#include "ui/window/shell/promotionsheetopener.h"

#include "app/appstate.h"
#include "platform/threading.h"
#include "ui/wiki/promotionsheetdialog.h"
#include "wiki/wikiresynthesizer.h"

namespace quorlin::ui::window {

QPointer<wiki::PromotionSheetDialog> showPromotionSheet(const QList<storage::Source> &sources,
                                                        const app::AppState &state, QWidget *window)
{
    Q_ASSERT(isGuiThread());
    quorlin::ui::wiki::WikiPromotionSheetModel::Resynthesizer resynthesize;
    // The callback captures the shared pointer, so the re-synthesizer lives at least as long as
    // the callback. Without one, the callback stays empty.
    if (const std::shared_ptr<quorlin::wiki::WikiResynthesizer> resynthesizer = state.wikiResynthesizer()) {
        resynthesize = [resynthesizer](const QList<QPair<QString, QStringList>> &added) {
            resynthesizer->resynthesizePromoted(added);
        };
    }
    auto services = quorlin::ui::wiki::WikiPromotionSheetModel::applicationServices(
        state.embeddingRepository(), state.wikiRepository(), state.sourceRepository(), std::move(resynthesize),
        state.usageRecorder());
    auto *dialog = new wiki::PromotionSheetDialog(sources, std::move(services), window);
    // Deletion waits for the event loop, so other finished handlers can still read the dialog; the
    // returned QPointer then turns null.
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
    return dialog;
}

} // namespace quorlin::ui::window
