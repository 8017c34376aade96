#include "ui/settings/globalshortcutrecorder.h"

#include "platform/globalshortcuts.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/symbolicons.h"

#include <QAction>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>

namespace quorlin::ui::settings {

GlobalShortcutRecorder::GlobalShortcutRecorder(platform::GlobalShortcutName name, platform::GlobalShortcuts *live,
                                               QList<WindowCommandKeys> windowCommands,
                                               std::function<void(const QString &)> onMessage, QWidget *parent)
    : QKeySequenceEdit(parent), m_name(std::move(name)), m_live(live), m_windowCommands(std::move(windowCommands)),
      m_onMessage(std::move(onMessage))
{
    setClearButtonEnabled(true);
    tintClearButton();
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, this,
            &GlobalShortcutRecorder::tintClearButton);
    setMinimumWidth(150);
    connect(this, &QKeySequenceEdit::editingFinished, this, &GlobalShortcutRecorder::finishRecording);
    // The clear button ends no recording; an emptied recorder removes the shortcut at once.
    connect(this, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence &keys) {
        if (!m_reloading && !m_recording && keys.isEmpty())
            apply(keys);
    });
    reload();
}

GlobalShortcutRecorder::~GlobalShortcutRecorder()
{
    pauseLiveGrabs(false);
}

void GlobalShortcutRecorder::tintClearButton()
{
    // The style's clear icon is a dark glyph made for a light field: in the dark scheme it
    // all but disappears. The line edit names its clear action so.
    auto *field = findChild<QLineEdit *>();
    QAction *clear = field ? field->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction")) : nullptr;
    if (!clear)
        return;
    clear->setIcon(QIcon(design::SymbolIcons::pixmap(QStringLiteral("xmark.circle.fill"), 14,
                                                     design::AppTheme::textTertiary.current(),
                                                     devicePixelRatioF())));
}

template <typename Handler>
void GlobalShortcutRecorder::recording(Handler handler)
{
    const bool outer = !m_recording;
    m_recording = true;
    handler();
    if (outer)
        m_recording = false;
}

void GlobalShortcutRecorder::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        reload();
        event->accept();
        return;
    }
    recording([&] { QKeySequenceEdit::keyPressEvent(event); });
}

void GlobalShortcutRecorder::keyReleaseEvent(QKeyEvent *event)
{
    recording([&] { QKeySequenceEdit::keyReleaseEvent(event); });
}

void GlobalShortcutRecorder::timerEvent(QTimerEvent *event)
{
    recording([&] { QKeySequenceEdit::timerEvent(event); });
}

void GlobalShortcutRecorder::focusInEvent(QFocusEvent *event)
{
    pauseLiveGrabs(true);
    QKeySequenceEdit::focusInEvent(event);
}

void GlobalShortcutRecorder::focusOutEvent(QFocusEvent *event)
{
    // Qt ends the recording here and announces what the field shows: empty when only modifiers
    // were down, as when a window that opened took the focus mid-recording. That is no choice of
    // the user's: it goes through finishRecording like any other end.
    recording([&] { QKeySequenceEdit::focusOutEvent(event); });
    pauseLiveGrabs(false);
}

void GlobalShortcutRecorder::pauseLiveGrabs(bool paused)
{
    if (paused == m_pausing || !m_live)
        return;
    m_pausing = paused;
    if (paused)
        m_live->pauseGrabs();
    else
        m_live->resumeGrabs();
}

void GlobalShortcutRecorder::finishRecording()
{
    // Modifiers alone record nothing: the stored combination stays.
    if (keySequence().isEmpty())
        reload();
    else
        apply(keySequence());
}

void GlobalShortcutRecorder::reload()
{
    m_reloading = true;
    // Setting the sequence also stops the recording under way (its release timer).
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
        if (const auto refusal = globalShortcutRefusal(m_name, wanted, m_windowCommands)) {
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
