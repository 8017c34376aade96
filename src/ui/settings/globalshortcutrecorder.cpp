#include "ui/settings/globalshortcutrecorder.h"

#include "platform/globalshortcuts.h"
#include "ui/settings/globalshortcutrules.h"

#include <QLineEdit>

namespace quorlin::ui::settings {

GlobalShortcutRecorder::GlobalShortcutRecorder(platform::GlobalShortcutName name, platform::GlobalShortcuts *live,
                                               std::function<void(const QString &)> onMessage, QWidget *parent)
    : QKeySequenceEdit(parent), m_name(std::move(name)), m_live(live), m_onMessage(std::move(onMessage))
{
    setClearButtonEnabled(true);
    setMinimumWidth(150);
    connect(this, &QKeySequenceEdit::editingFinished, this, [this] { apply(keySequence()); });
    // The clear button ends no recording; an emptied recorder removes the shortcut at once.
    connect(this, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence &keys) {
        if (!m_reloading && keys.isEmpty())
            apply(keys);
    });
    reload();
}

void GlobalShortcutRecorder::reload()
{
    m_reloading = true;
    setKeySequence(platform::GlobalShortcuts::keys(m_name));
    m_reloading = false;
    // Qt puts back its own English placeholder whenever the sequence is set; an empty recorder
    // means the name has no shortcut.
    if (auto *field = findChild<QLineEdit *>())
        field->setPlaceholderText(globalshortcutmessages::none);
}

void GlobalShortcutRecorder::apply(const QKeySequence &keys)
{
    const QKeySequence wanted = keys.isEmpty() ? QKeySequence() : QKeySequence(keys[0]);
    const QKeySequence previous = platform::GlobalShortcuts::keys(m_name);
    if (wanted != previous) {
        if (const auto refusal = globalShortcutRefusal(m_name, wanted)) {
            m_onMessage(*refusal);
        } else {
            m_onMessage(QString());
            platform::GlobalShortcuts::setKeys(m_name, wanted);
            // The live grabs took it at once, or another program holds it: then the old keys.
            if (m_live && !wanted.isEmpty() && !m_live->isGrabbed(m_name.name)) {
                platform::GlobalShortcuts::setKeys(m_name, previous);
                m_onMessage(globalshortcutmessages::grabRefused);
            }
        }
    }
    reload();
}

} // namespace quorlin::ui::settings
