/*
 * Makes the save and close buttons, the shortcut text and the discard question for the capture
 * popups. The buttons are created without a parent and their clicks are left unconnected, so the
 * caller lays them out and connects them. The question does not block: its answer arrives later
 * through the callback.
 */
#include "ui/capture/capturechrome.h"

#include "app/shortcutcatalogue.h"
#include "platform/globalshortcuts.h"
#include "platform/keydisplay.h"
#include "ui/design/controls/quorlinbutton.h"

#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

namespace quorlin::ui::captureui {

QString globalShortcutText(const platform::GlobalShortcutName &name)
{
    const QString text = platform::keydisplay::display(platform::GlobalShortcuts::keys(name));
    return text.isEmpty() ? QStringLiteral("단축키 없음") : text;
}

design::QuorlinButton *makeSaveButton(QWidget *host)
{
    const app::ShortcutCatalogue::Entry &entry = app::ShortcutCatalogue::sendMemo();
    auto *button = new design::QuorlinButton(
        QStringLiteral("저장 ") + app::ShortcutCatalogue::display(entry.sequence()),
        design::QuorlinButtonStyle::solid(12.5));
    button->setObjectName(QStringLiteral("saveButton"));
    // The shortcut belongs to host and fires while the focus is in host or one of its children.
    auto *shortcut = new QShortcut(entry.sequence(), host);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // The button is the connection's context, so a shortcut that outlives it does nothing. Going
    // through click() gives the key the same effect as the mouse.
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled())
            button->click();
    });
    return button;
}

design::QuorlinButton *makeCloseButton()
{
    auto *button = new design::QuorlinButton(QStringLiteral("닫기"),
                                             design::QuorlinButtonStyle::outline(12.5));
    button->setObjectName(QStringLiteral("closeButton"));
    button->setToolTip(QStringLiteral("닫기 (Esc)"));
    return button;
}

QMessageBox *askDiscard(QWidget *host, const QString &title, const QString &message,
                        const QString &keepLabel, std::function<void(bool discard)> answered)
{
    auto *box = new QMessageBox(host);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setText(title);
    box->setInformativeText(message);
    QPushButton *discard = box->addButton(QStringLiteral("버리기"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("discardButton"));
    QPushButton *keep = box->addButton(keepLabel, QMessageBox::RejectRole);
    // Return and Esc both land on keep, so neither key discards by accident.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    QObject::connect(box, &QMessageBox::finished, host,
                     [box, discard, answered = std::move(answered)] {
                         answered(box->clickedButton() == discard);
                     });
    // Returns at once. The box deletes itself after closing, so a caller that keeps the pointer
    // needs a guarded one.
    box->open();
    return box;
}

} // namespace quorlin::ui::captureui
