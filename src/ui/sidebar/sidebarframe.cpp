#include "ui/sidebar/sidebarframe.h"

#include "app/notefolderstore.h"
#include "app/sidebarrecents.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "ui/design/apptheme.h"
#include "ui/design/paddedlabel.h"
#include "ui/design/quorliniconbutton.h"
#include "ui/design/quorlinsearchfield.h"
#include "ui/sidebar/folderdrop.h"
#include "ui/sidebar/sidebarconversationlist.h"
#include "ui/sidebar/sidebarlayout.h"
#include "ui/sidebar/sidebarmemotree.h"
#include "ui/sidebar/sidebartabs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quorlin::ui::sidebar {

using app::SidebarDestination;
using design::AppTheme;

namespace {

// The row behind the tabs: the row-hover fill with a border line along its bottom.
class TabRow : public QWidget {
public:
    explicit TabRow(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::rowHoverFill.current());
        painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), AppTheme::border.current());
    }
};

// The frame's own background: the window chrome.
class ChromeBackground : public QWidget {
public:
    explicit ChromeBackground(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), AppTheme::chrome.current());
    }
};

QString placeholderFor(SidebarDestination tab)
{
    switch (tab) {
    case SidebarDestination::convos:
        return QStringLiteral("대화 검색");
    case SidebarDestination::memories:
        return QStringLiteral("메모 검색");
    case SidebarDestination::wiki:
        break;
    }
    return QStringLiteral("위키 검색");
}

QString createLabelFor(SidebarDestination tab)
{
    switch (tab) {
    case SidebarDestination::convos:
        return QStringLiteral("새 대화");
    case SidebarDestination::memories:
        return QStringLiteral("새 메모");
    case SidebarDestination::wiki:
        break;
    }
    return QStringLiteral("새 위키");
}

QScrollArea *scrolling(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    area->setWidget(content);
    return area;
}

} // namespace

SidebarFrame::SidebarFrame(SidebarLayout &layout, SidebarServices services, Navigation navigation,
                           QWidget *parent)
    : QWidget(parent), m_layout(layout), m_services(std::move(services)),
      m_navigation(std::move(navigation))
{
    setObjectName(QStringLiteral("sidebar"));
    Q_ASSERT(m_services.deletion);
    m_recents = std::make_unique<app::SidebarRecents>(*m_services.deletion);
    m_recents->setStore(m_services.conversations);
    m_recents->refreshOnLibraryChanges();

    auto *background = new ChromeBackground(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);
    auto *column = new QVBoxLayout(background);
    column->setContentsMargins(0, topStrip, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 0, 12, 10);
    header->setSpacing(2);
    m_filter = new design::QuorlinSearchField(placeholderFor(m_tab), 60, background);
    header->addWidget(m_filter, 1);
    m_newFolder = makeSidebarCreateButton(QStringLiteral("새 폴더"), QStringLiteral("folder.badge.plus"), background);
    m_import = makeSidebarCreateButton(QStringLiteral("파일·폴더 가져오기"),
                                       QStringLiteral("square.and.arrow.down"), background);
    m_create = makeSidebarCreateButton(createLabelFor(m_tab), QStringLiteral("square.and.pencil"), background);
    header->addWidget(m_newFolder);
    header->addWidget(m_import);
    header->addWidget(m_create);
    column->addLayout(header);

    auto *tabRow = new TabRow(background);
    auto *tabLine = new QHBoxLayout(tabRow);
    tabLine->setContentsMargins(6, 4, 6, 0);
    tabLine->setSpacing(0);
    for (SidebarDestination destination : allDestinations()) {
        auto *tab = new SidebarTabItem(destination, tabRow);
        if (destination == SidebarDestination::memories)
            tab->setDropHandlers(
                [this](const QString &text) { return acceptsTopLevelDrop(text); },
                [this](const QStringList &texts) { return acceptTopLevelDrop(texts); });
        connect(tab, &QAbstractButton::clicked, this, [this, destination] { selectTab(destination); });
        tabLine->addWidget(tab, 1);
        m_tabs.append(tab);
    }
    column->addWidget(tabRow);
    column->addSpacing(8);

    m_content = new QStackedWidget(background);
    m_conversations = new SidebarConversationList(*m_recents, m_services);
    m_conversations->onOpenConversation = [this](const QString &id) {
        if (m_navigation.openConversation)
            m_navigation.openConversation(id);
    };
    m_memoTree = new SidebarMemoTree(m_services);
    m_memoTree->onOpenFolder = [this](const QString &path) {
        if (m_navigation.openFolder)
            m_navigation.openFolder(path);
    };
    m_memoTree->onOpenSource = [this](const storage::Source &source) {
        if (m_navigation.openSource)
            m_navigation.openSource(source);
    };
    m_memoTree->onCreateMemo = [this] {
        if (m_navigation.create)
            m_navigation.create(SidebarDestination::memories);
    };
    m_wiki = new QWidget;
    auto *wikiColumn = new QVBoxLayout(m_wiki);
    wikiColumn->setContentsMargins(6, 0, 6, 8);
    addSidebarNote(wikiColumn, QStringLiteral("위키 목록은 가운데 화면에서 볼 수 있어요"), 13,
                   QFont::Normal, QMargins(4, 8, 4, 0));
    wikiColumn->addStretch();
    m_content->addWidget(scrolling(m_conversations, m_content));
    m_content->addWidget(scrolling(m_memoTree, m_content));
    m_content->addWidget(scrolling(m_wiki, m_content));
    column->addWidget(m_content, 1);

    m_footer = new QHBoxLayout;
    m_footer->setContentsMargins(10, 8, 10, 12);
    m_footer->setSpacing(8);
    column->addLayout(m_footer);

    connect(m_filter, &design::QuorlinSearchField::textChanged, this, [this](const QString &text) {
        m_conversations->setFilterText(m_tab == SidebarDestination::convos ? text : QString());
        m_memoTree->setFilterText(m_tab == SidebarDestination::memories ? text : QString());
    });
    connect(m_newFolder, &QAbstractButton::clicked, m_memoTree, &SidebarMemoTree::promptForNewFolder);
    connect(m_import, &QAbstractButton::clicked, this,
            [] { platform::EventBus::instance().post(events::requestImport); });
    connect(m_create, &QAbstractButton::clicked, this, [this] {
        if (m_navigation.create)
            m_navigation.create(m_tab);
    });

    m_glide = new QVariantAnimation(this);
    connect(m_glide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { showWidth(qRound(value.toDouble())); });
    connect(m_glide, &QVariantAnimation::finished, this, [this] { showWidth(qRound(m_layout.width())); });
    connect(&m_layout, &SidebarLayout::widthChanged, this, &SidebarFrame::applyWidth);
    showWidth(qRound(m_layout.width()));
    refreshHeader();
    m_recents->refresh();
}

SidebarFrame::~SidebarFrame() = default;

void SidebarFrame::applyWidth()
{
    const double target = m_layout.width();
    m_glide->stop();
    const int duration = AppTheme::durationMs(AppTheme::quickAnimation);
    if (duration <= 0) {
        showWidth(qRound(target));
        return;
    }
    setVisible(true);
    m_glide->setDuration(duration);
    m_glide->setEasingCurve(AppTheme::quickAnimation.easingCurve());
    m_glide->setStartValue(double(width()));
    m_glide->setEndValue(target);
    m_glide->start();
}

void SidebarFrame::showWidth(int width)
{
    setFixedWidth(width);
    // A collapsed sidebar takes no room and no focus.
    setVisible(width > 0);
    if (width != m_shownWidth) {
        m_shownWidth = width;
        Q_EMIT shownWidthChanged();
    }
}

void SidebarFrame::selectTab(SidebarDestination destination)
{
    m_tab = destination;
    // A tab starts with its own filter: the search of another tab is dropped.
    m_filter->setText(QString());
    refreshHeader();
}

void SidebarFrame::refreshHeader()
{
    for (SidebarTabItem *tab : m_tabs)
        tab->setActive(tab->destination() == m_tab);
    m_filter->lineEdit()->setPlaceholderText(placeholderFor(m_tab));
    const bool memos = m_tab == SidebarDestination::memories;
    m_newFolder->setVisible(memos);
    m_import->setVisible(memos);
    m_create->setToolTip(createLabelFor(m_tab));
    m_create->setAccessibleName(createLabelFor(m_tab));
    m_content->setCurrentIndex(int(allDestinations().indexOf(m_tab)));
}

void SidebarFrame::setActiveItems(const std::optional<QString> &conversationId,
                                  const std::optional<QString> &folder,
                                  const std::optional<QString> &sourceId)
{
    m_conversations->setActiveConversationId(conversationId);
    m_memoTree->setActiveItems(folder, sourceId);
}

QString SidebarFrame::filterText() const
{
    return m_filter->text();
}

void SidebarFrame::setFilterText(const QString &text)
{
    m_filter->setText(text);
}

QList<design::QuorlinIconButton *> SidebarFrame::createButtons() const
{
    QList<design::QuorlinIconButton *> shown;
    for (design::QuorlinIconButton *button : {m_newFolder, m_import, m_create})
        if (button->isVisibleTo(const_cast<SidebarFrame *>(this)))
            shown.append(button);
    return shown;
}

QWidget *SidebarFrame::currentContent() const
{
    return static_cast<QScrollArea *>(m_content->currentWidget())->widget();
}

bool SidebarFrame::acceptsTopLevelDrop(const QString &text) const
{
    return m_services.folders && m_services.sources
           && acceptsFolderDrop(std::nullopt, text, *m_services.folders, *m_services.sources);
}

bool SidebarFrame::acceptTopLevelDrop(const QStringList &texts)
{
    if (!m_services.folders || !m_services.sources)
        return false;
    return dropOnFolder(std::nullopt, texts, *m_services.folders, *m_services.sources);
}

} // namespace quorlin::ui::sidebar
