#pragma once

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace quorlin::test {

// Sends script as a keyboard sends keys while the program is busy: each key at once to the
// widget that has the focus at that moment, else to the active window. In the script "↵" is
// Return, "⌤" the keypad's Enter, "↑" and "↓" the arrows and "⎋" Escape; every other character
// is typed as a key carrying it (QTest's key names cover ASCII only). Adds a failure and stops
// when no widget would take a key.
inline void sendKeyScript(const QString &script)
{
    for (const QChar c : script) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        if (!target) {
            ADD_FAILURE() << "no widget takes the key " << QString(c).toStdString();
            return;
        }
        switch (c.unicode()) {
        case u'↵':
            QTest::keyClick(target, Qt::Key_Return);
            break;
        case u'⌤':
            QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
            break;
        case u'↑':
            QTest::keyClick(target, Qt::Key_Up);
            break;
        case u'↓':
            QTest::keyClick(target, Qt::Key_Down);
            break;
        case u'⎋':
            QTest::keyClick(target, Qt::Key_Escape);
            break;
        default:
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

} // namespace quorlin::test
