// Qt's own texts (standard buttons, the file dialog, the text fields' context menus) in Korean
// once Qt's catalogue is installed, as the program's start does.
#include "app/qtcatalogue.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace quorlin::app {
namespace {

bool hasHangul(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
}

class QtCatalogueTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m_translator) {
            QCoreApplication::removeTranslator(m_translator);
            delete m_translator;
        }
    }

    QTranslator *m_translator = nullptr;
};

TEST_F(QtCatalogueTest, QtsOwnDialogsAndMenusSpeakKorean)
{
    m_translator = installQtKoreanCatalogue(*QCoreApplication::instance());
    ASSERT_NE(m_translator, nullptr);

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("취소"));

    QLineEdit field(QStringLiteral("글"));
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    int named = 0;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        ++named;
        EXPECT_TRUE(hasHangul(action->text())) << action->text().toStdString();
    }
    EXPECT_GE(named, 7) << "undo, redo, cut, copy, paste, delete, select all";

    QFileDialog dialog(nullptr);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    for (const char *name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
        const auto *label = dialog.findChild<QLabel *>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_TRUE(hasHangul(label->text())) << label->text().toStdString();
    }
    EXPECT_TRUE(hasHangul(dialog.nameFilters().value(0))) << dialog.nameFilters().value(0).toStdString();
}

} // namespace
} // namespace quorlin::app
