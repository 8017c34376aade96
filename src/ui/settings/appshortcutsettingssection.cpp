#include "ui/settings/appshortcutsettingssection.h"

#include "app/shortcutcatalogue.h"
#include "ui/design/apptheme.h"
#include "ui/design/paddedlabel.h"
#include "ui/design/symbolicons.h"
#include "ui/design/themedwidgets.h"
#include "ui/settings/shortcutkeycap.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quorlin::ui::settings {

using app::ShortcutCatalogue;
using design::AppTheme;

namespace {

// "chevron.right", turned a quarter down while its group is expanded.
class Chevron : public QWidget {
public:
    explicit Chevron(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(12, 12);
        design::followTheme(this);
    }
    bool turned = true;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        if (turned)
            painter.rotate(90);
        design::SymbolIcons::paint(painter, QRectF(-6, -6, 12, 12), 10, QStringLiteral("chevron.right"),
                                   AppTheme::textTertiary.current());
    }
};

} // namespace

ShortcutGroupHeader::ShortcutGroupHeader(const QString &name, int count, bool isFirst, QWidget *parent)
    : QAbstractButton(parent), m_name(name), m_count(count)
{
    setCursor(Qt::PointingHandCursor);
    auto *trailing = new QWidget;
    auto *line = new QHBoxLayout(trailing);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    design::PaddedLabel::Look look = design::PaddedLabel::oneLine(12, QFont::Normal, AppTheme::textTertiary);
    look.monospacedDigits = true;
    line->addWidget(new design::PaddedLabel(countText(), look, trailing));
    m_chevron = new Chevron(trailing);
    line->addWidget(m_chevron);
    m_row = new design::QuorlinSettingsRow(name, std::nullopt, isFirst, trailing, this);
    // The row only draws; the header takes the clicks.
    m_row->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(name + QStringLiteral(", ") + countText());
    setExpanded(true);
}

QString ShortcutGroupHeader::countText() const { return QString::number(m_count) + QStringLiteral("개"); }

void ShortcutGroupHeader::setExpanded(bool expanded)
{
    m_expanded = expanded;
    static_cast<Chevron *>(m_chevron)->turned = expanded;
    m_chevron->update();
    setAccessibleDescription(expanded ? QStringLiteral("펼쳐짐") : QStringLiteral("접힘"));
    setToolTip(expanded ? QStringLiteral("누르면 접어요") : QStringLiteral("누르면 펼쳐요"));
}

QSize ShortcutGroupHeader::sizeHint() const { return m_row->sizeHint(); }

void ShortcutGroupHeader::paintEvent(QPaintEvent *) {}

void ShortcutGroupHeader::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    m_row->setGeometry(rect());
}

QString AppShortcutSettingsSection::footerCaption()
{
    return ShortcutCatalogue::shortcuts().display()
        + QStringLiteral(" 로 어디서든 한눈에 볼 수 있어요. Esc 는 열린 창·팝업을 닫아요. 쓰던 글이 있으면 먼저 물어봐요.");
}

AppShortcutSettingsSection::AppShortcutSettingsSection(QWidget *parent)
    : QuorlinSettingsSection(QStringLiteral("앱 단축키"), {}, parent)
{
    const QList<ShortcutCatalogue::Section> &sections = ShortcutCatalogue::sections();
    for (int index = 0; index < sections.size(); ++index) {
        const ShortcutCatalogue::Section &section = sections[index];
        m_expanded.insert(section.name);
        auto *header = new ShortcutGroupHeader(section.name, int(section.entries.size()), index == 0);
        connect(header, &QAbstractButton::clicked, this, [this, index] { toggle(index); });
        m_headers.append(header);
        addRow(header);
        // The entries indented 14 from the leading edge, in one block that shows or hides.
        auto *indent = new QWidget;
        auto *block = new QVBoxLayout(indent);
        block->setContentsMargins(14, 0, 0, 0);
        block->setSpacing(0);
        QList<design::QuorlinSettingsRow *> rows;
        for (const ShortcutCatalogue::Entry &entry : section.entries) {
            auto *row = new design::QuorlinSettingsRow(entry.label, std::nullopt, false,
                                                       new ShortcutKeycap(entry.display()), indent);
            rows.append(row);
            block->addWidget(row);
        }
        m_entryRows.append(rows);
        m_indents.append(indent);
        addRow(indent);
    }
    addRow(new design::QuorlinSettingsRow(std::nullopt, footerCaption(), false, nullptr));
}

void AppShortcutSettingsSection::toggle(int index)
{
    const QString name = ShortcutCatalogue::sections()[index].name;
    const bool expand = !m_expanded.contains(name);
    if (expand)
        m_expanded.insert(name);
    else
        m_expanded.remove(name);
    m_headers[index]->setExpanded(expand);
    m_indents[index]->setVisible(expand);
}

} // namespace quorlin::ui::settings
