/*
 * Builds the sidebar as one column and connects its parts: search field and create buttons, tabs,
 * a stack of three lists, a search-everywhere row, an update banner and a footer. User actions
 * leave through the optional callbacks in m_navigation, while m_tab decides which list shows,
 * which one gets the filter text and what the create button makes. The width follows the layout: a
 * change starts a glide whose steps go through showWidth(). The constructor ends with the refresh
 * calls that bring header, filter row and banner in line with the starting state.
 */
#include "ui/sidebar/sidebarframe.h"

#include "app/appupdater.h"
#include "app/notefolderstore.h"
#include "app/undoabledeletion.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/containers/colorfill.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/design/controls/quorlinsearchfield.h"
#include "ui/sidebar/folderdrop.h"
#include "ui/sidebar/sidebarconversationlist.h"
#include "ui/sidebar/sidebarlayout.h"
#include "ui/sidebar/sidebarmemotree.h"
#include "ui/sidebar/sidebarpalettekey.h"
#include "ui/sidebar/sidebartabrow.h"
#include "ui/sidebar/sidebartabs.h"
#include "ui/sidebar/sidebartextrow.h"
#include "ui/sidebar/sidebarwikitree.h"
#include "ui/sidebar/updatebanner.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quorlin::ui::sidebar {

using platform::SidebarDestination;
using design::AppTheme;

namespace {

QString placeholderFor(SidebarDestination tab)
{
    // There is no default, so a compiler can warn when a destination is added without a text here;
    // wiki leaves the switch for the return below.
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
    // The content follows the viewport's width, so with the horizontal bar off long rows must cut
    // their own text.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // The area takes ownership of the content, and currentContent() gets it back through widget().
    area->setWidget(content);
    return area;
}

} // namespace

// The services are moved into m_services before the body runs, and the conversation list made
// there keeps a reference to that member, not to the emptied argument. The layout is held by
// reference and must outlive the frame.
SidebarFrame::SidebarFrame(SidebarLayout &layout, SidebarServices services, Navigation navigation,
                           QWidget *parent)
    : QWidget(parent), m_layout(layout), m_services(std::move(services)),
      m_navigation(std::move(navigation))
{
    setObjectName(QStringLiteral("sidebar"));
    Q_ASSERT(m_services.deletion);

    auto *background = new design::ColorFill(design::AppTheme::chrome, this);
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

    auto *tabRow = new SidebarTabRow(background);
    auto *tabLine = new QHBoxLayout(tabRow);
    tabLine->setContentsMargins(6, 4, 6, 0);
    tabLine->setSpacing(0);
    for (SidebarDestination destination : allDestinations()) {
        auto *tab = new SidebarTabItem(destination, tabRow);
        // Of the tabs, just the memo tab takes drops: what lands on it moves to the top level of
        // the memo folders, which has no row of its own to drop on.
        if (destination == SidebarDestination::memories)
            tab->setDropHandlers(
                [this](const QString &text) { return acceptsTopLevelDrop(text); },
                [this](const QStringList &texts) { return acceptTopLevelDrop(texts); });
        connect(tab, &QAbstractButton::clicked, this, [this, destination] {
            // The tab switches first, so the navigation callback already finds the new page shown
            // and the old search dropped.
            selectTab(destination);
            if (m_navigation.select)
                m_navigation.select(destination);
        });
        tabLine->addWidget(tab, 1);
        m_tabs.append(tab);
    }
    column->addWidget(tabRow);
    column->addSpacing(8);

    m_content = new QStackedWidget(background);
    // The lists start their reads on workers as they are made, the conversations and the wiki
    // pages first: the memo tree's read grows with the library and begins a turn later.
    m_conversations = new SidebarConversationList(m_services);
    m_conversations->onOpenConversation = [this](const QString &id) {
        if (m_navigation.openConversation)
            m_navigation.openConversation(id);
    };
    m_wikiTree = new SidebarWikiTree(m_services);
    m_wikiTree->onOpenWiki = [this](const storage::Wiki &page) {
        if (m_navigation.openWiki)
            m_navigation.openWiki(page);
    };
    // The tree's folder has no page of its own to pass on, so it leads to the wiki destination.
    m_wikiTree->onOpenFolder = [this] {
        if (m_navigation.select)
            m_navigation.select(SidebarDestination::wiki);
    };
    m_memoTree = new SidebarMemoTree(m_services);
    m_memoTree->onOpenFolder = [this](const QString &path) {
        if (m_navigation.openFolder)
            m_navigation.openFolder(path);
    };
    m_memoTree->onOpenNewFolder = [this](const QString &path) {
        if (m_navigation.openNewFolder)
            m_navigation.openNewFolder(path);
    };
    m_memoTree->onOpenSource = [this](const storage::Source &source) {
        if (m_navigation.openSource)
            m_navigation.openSource(source);
    };
    m_memoTree->onCreateMemo = [this] {
        if (m_navigation.create)
            m_navigation.create(SidebarDestination::memories);
    };
    // The order in the stack is conversations, memos, wiki, unlike the order in which they were
    // made. It has to match allDestinations(), because refreshHeader() uses a destination's
    // position there as the page index.
    m_content->addWidget(scrolling(m_conversations, m_content));
    m_content->addWidget(scrolling(m_memoTree, m_content));
    m_content->addWidget(scrolling(m_wikiTree, m_content));
    column->addWidget(m_content, 1);

    auto *searchInset = new QHBoxLayout;
    searchInset->setContentsMargins(12, 6, 12, 4);
    m_searchEverywhere = new SidebarTextRow(QStringLiteral("magnifyingglass"), QString(),
                                            Qt::ElideMiddle, background);
    m_searchEverywhere->setColor(AppTheme::textTertiary);
    m_searchEverywhere->setCursor(Qt::PointingHandCursor);
    m_searchEverywhere->setToolTip(QStringLiteral("모든 것에서 찾기 (Ctrl+K)"));
    // Hands over the text as it is at the click, trimmed just as refreshFilter() shows it in the
    // row.
    m_searchEverywhere->onClick = [this] {
        if (m_navigation.showPalette)
            m_navigation.showPalette(m_filter->text().trimmed());
    };
    searchInset->addWidget(m_searchEverywhere);
    column->addLayout(searchInset);

    // The margins belong to the slot's own layout, so hiding the slot also removes the 8 points
    // above the banner.
    m_bannerSlot = new QWidget(background);
    auto *bannerInset = new QVBoxLayout(m_bannerSlot);
    bannerInset->setContentsMargins(10, 8, 10, 0);
    column->addWidget(m_bannerSlot);
    m_bannerSlot->hide();

    m_footer = new QHBoxLayout;
    m_footer->setContentsMargins(10, 8, 10, 12);
    m_footer->setSpacing(8);
    m_statusText = new design::PaddedLabel(
        QString(), design::PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textTertiary), background);
    // Cut at the sidebar's width, the whole line shows as its tooltip, which needs the hover a
    // label lets through.
    m_statusText->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_footer->addWidget(m_statusText, 1);
    m_settings = new design::QuorlinIconButton(QStringLiteral("gearshape"), QStringLiteral("설정"),
                                               design::IconButtonSize::regular,
                                               design::IconButtonTint::secondary, false, std::nullopt,
                                               background);
    m_footer->addWidget(m_settings);
    column->addLayout(m_footer);
    connect(m_settings, &QAbstractButton::clicked, this, [this] {
        if (m_navigation.openSettings)
            m_navigation.openSettings();
    });

    m_paletteKey = new SidebarPaletteKey(m_filter);
    // The key sits inside the search field's own row; the margins are set anew to make room for it
    // at the right end.
    if (auto *fieldRow = qobject_cast<QHBoxLayout *>(m_filter->layout())) {
        fieldRow->setContentsMargins(9, 0, 5, 0);
        fieldRow->addWidget(m_paletteKey, 0, Qt::AlignVCenter);
    }
    connect(m_paletteKey, &QAbstractButton::clicked, this, [this] {
        if (m_navigation.showPalette)
            m_navigation.showPalette(QString());
    });
    m_filter->setOnSubmit([this] { submitFilter(); });
    // Watches for the field's resizing, on which eventFilter() shows or hides the palette key.
    m_filter->installEventFilter(this);

    connect(m_filter, &design::QuorlinSearchField::textChanged, this, [this](const QString &text) {
        // The list of the open tab gets the text and the other two get none: "abc" typed on the
        // memo tab filters the memos and clears any search in the conversations and the wiki.
        m_conversations->setFilterText(m_tab == SidebarDestination::convos ? text : QString());
        m_memoTree->setFilterText(m_tab == SidebarDestination::memories ? text : QString());
        m_wikiTree->setFilterText(m_tab == SidebarDestination::wiki ? text : QString());
        refreshFilter();
    });
    // The updater is optional; without one refreshBanner() finds no offer and the slot stays
    // hidden.
    if (m_services.updater)
        connect(m_services.updater, &app::AppUpdater::changed, this, &SidebarFrame::refreshBanner);
    connect(m_newFolder, &QAbstractButton::clicked, m_memoTree, &SidebarMemoTree::promptForNewFolder);
    connect(m_import, &QAbstractButton::clicked, this, [this] {
        if (m_navigation.importFiles)
            m_navigation.importFiles();
    });
    connect(m_create, &QAbstractButton::clicked, this, [this] {
        // m_tab is read at the click, so the one button creates whatever the tab open at that
        // moment calls for.
        if (m_navigation.create)
            m_navigation.create(m_tab);
    });

    m_glide = new QVariantAnimation(this);
    // Glide values are fractions, while a widget's width is whole pixels.
    connect(m_glide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { showWidth(qRound(value.toDouble())); });
    // The last step takes the width from the layout itself, so the frame ends exactly where the
    // layout says.
    connect(m_glide, &QVariantAnimation::finished, this, [this] { showWidth(qRound(m_layout.width())); });
    connect(&m_layout, &SidebarLayout::widthChanged, this, &SidebarFrame::applyWidth);
    // The first width is set directly, so the sidebar does not glide in when the window is built.
    showWidth(qRound(m_layout.width()));
    refreshHeader();
    refreshFilter();
    refreshBanner();
}

SidebarFrame::~SidebarFrame() = default;

void SidebarFrame::applyWidth()
{
    const double target = m_layout.width();
    // Stopping does not emit finished, so an interrupted glide does not jump to the new width
    // before the next one starts.
    m_glide->stop();
    const int duration = AppTheme::durationMs(AppTheme::quickAnimation);
    // A duration of 0 means no animation, and the width is set in one step.
    if (duration <= 0) {
        showWidth(qRound(target));
        return;
    }
    setVisible(true);
    m_glide->setDuration(duration);
    m_glide->setEasingCurve(AppTheme::quickAnimation.easingCurve());
    // Starts from the width on screen, not from the previous target: if opening to 240 is reversed
    // at 100, the glide runs from 100 back to 0 without a jump.
    m_glide->setStartValue(double(width()));
    m_glide->setEndValue(target);
    m_glide->start();
}

void SidebarFrame::showWidth(int width)
{
    // The fixed width makes the surrounding layout follow each step of the glide.
    setFixedWidth(width);
    // A collapsed sidebar takes no room and no focus.
    setVisible(width > 0);
    // Steps that round to the same pixel are reported once: 100.2 and 100.4 both show 100, so the
    // second emits nothing.
    if (width != m_shownWidth) {
        m_shownWidth = width;
        Q_EMIT shownWidthChanged();
    }
}

// Changes the page without calling m_navigation; the tab's click handler does that itself, so
// switching here does not navigate.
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
    // Goes to the inner line edit, since the field got its first placeholder through its
    // constructor.
    m_filter->lineEdit()->setPlaceholderText(placeholderFor(m_tab));
    // Folders and imports concern memos alone, so their two buttons show on that tab only.
    const bool memos = m_tab == SidebarDestination::memories;
    m_newFolder->setVisible(memos);
    m_import->setVisible(memos);
    m_create->setToolTip(createLabelFor(m_tab));
    m_create->setAccessibleName(createLabelFor(m_tab));
    // Relies on the stack holding its pages in the order of allDestinations().
    m_content->setCurrentIndex(int(allDestinations().indexOf(m_tab)));
}

void SidebarFrame::setActiveItems(const std::optional<QString> &conversationId,
                                  const std::optional<QString> &folder,
                                  const std::optional<QString> &sourceId)
{
    m_conversations->setActiveConversationId(conversationId);
    m_memoTree->setActiveItems(folder, sourceId);
}

bool SidebarFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Hides the key when the field gets too narrow, leaving the room to the text. The event is
    // passed on below, so the field still handles its own resize.
    if (watched == m_filter && event->type() == QEvent::Resize)
        m_paletteKey->setVisible(m_filter->width() >= paletteKeyMinimumFieldWidth);
    return QWidget::eventFilter(watched, event);
}

void SidebarFrame::setActiveWikiId(const std::optional<QString> &wikiId)
{
    m_wikiTree->setActiveWikiId(wikiId);
}

void SidebarFrame::setModelStatus(const app::ModelStatus &status, const std::optional<QString> &processingPause)
{
    const bool ready = status.kind() == app::ModelStatus::Kind::ready;
    // A pause outranks the model's status, even a ready one. A ready model without a pause gives
    // an empty text, and the label is then hidden, since there is nothing to report.
    const QString text = processingPause ? *processingPause : ready ? QString() : status.displayText();
    m_statusText->setText(text);
    m_statusText->setToolTip(text);
    m_statusText->setVisible(!text.isEmpty());
}

void SidebarFrame::reloadWikis()
{
    m_wikiTree->reload();
}

void SidebarFrame::submitFilter()
{
    // Spaces alone submit nothing, and the searches below get the text without its outer spaces.
    const QString text = m_filter->text().trimmed();
    if (text.isEmpty())
        return;
    switch (m_tab) {
    case SidebarDestination::memories:
        if (m_navigation.searchMemos)
            m_navigation.searchMemos(text);
        return;
    case SidebarDestination::wiki: {
        QList<storage::Wiki> found;
        // Looks through the pages the tree already holds, so submitting waits for no read.
        for (const storage::Wiki &page : m_wikiTree->wikis())
            if (page.title.contains(text, Qt::CaseInsensitive))
                found.append(page);
        // With pages "Qt" and "Qt Quick", "quick" matches one title and opens that page, while
        // "qt" matches both and leads to the wiki destination. No match leads there too.
        if (found.size() == 1 && m_navigation.openWiki)
            m_navigation.openWiki(found.first());
        else if (found.size() != 1 && m_navigation.select)
            m_navigation.select(SidebarDestination::wiki);
        return;
    }
    case SidebarDestination::convos:
        break;
    }
    if (m_navigation.select)
        m_navigation.select(SidebarDestination::convos);
}

void SidebarFrame::refreshFilter()
{
    const QString text = m_filter->text().trimmed();
    // A filter of spaces alone counts as empty here and offers no search.
    m_searchEverywhere->setVisible(!text.isEmpty());
    m_searchEverywhere->setText(QStringLiteral("‘") + text + QStringLiteral("’ 모든 곳에서 찾기"));
}

// Brings the banner in line with the updater's offer. A banner that is no longer wanted or shows
// another offer leaves, and a wanted one that is missing is built; a changed offer does both in
// one call.
void SidebarFrame::refreshBanner()
{
    app::AppUpdater *updater = m_services.updater;
    const std::optional<app::AppUpdater::Available> offer =
        updater ? updater->available() : std::nullopt;
    // The build the user dismissed goes into the decision, so dismissing an offer can keep it from
    // coming back.
    const bool show = offer && app::AppUpdater::shouldShowBanner(offer->build, app::AppUpdater::dismissedBuild());
    const int duration = AppTheme::durationMs(AppTheme::standardAnimation);
    if (m_banner && (!show || m_banner->update() != *offer)) {
        // m_banner is cleared before the fade, so a further change during it does not send the
        // same banner off twice, and the block below can build its successor at once.
        UpdateBanner *leaving = std::exchange(m_banner, nullptr);
        // It fades out, then its room goes.
        fadeBanner(leaving, 1, 0, duration, [this, leaving] {
            leaving->hide();
            leaving->deleteLater();
            // Checked when the fade ends, not when it starts: if a successor has moved in
            // meanwhile, the slot must stay visible.
            m_bannerSlot->setVisible(m_banner != nullptr);
        });
    }
    if (show && !m_banner) {
        m_banner = new UpdateBanner(*offer, m_bannerSlot);
        m_bannerSlot->layout()->addWidget(m_banner);
        // updater cannot be null here: show requires an offer, and an offer comes only from an
        // updater.
        m_banner->onUpdate = [updater] { updater->checkForUpdates(); };
        m_banner->onDismiss = [updater] { updater->dismissAvailable(); };
        m_bannerSlot->show();
        m_banner->show();
        fadeBanner(m_banner, 0, 1, duration, [] {});
    }
}

// Fades banner from one opacity to the other and then calls done. The effect and the animation are
// children of the banner, so they go with it.
void SidebarFrame::fadeBanner(QWidget *banner, qreal from, qreal to, int duration,
                              std::function<void()> done)
{
    // Without animation done runs before this returns. In refreshBanner() the slot may thus be
    // hidden first and shown again for the successor.
    if (duration <= 0) {
        done();
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(banner);
    effect->setOpacity(from);
    banner->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", banner);
    fade->setDuration(duration);
    fade->setEasingCurve(AppTheme::standardAnimation.easingCurve());
    fade->setStartValue(from);
    fade->setEndValue(to);
    // The banner is the context: if it is destroyed during the fade, done is not called and cannot
    // touch it.
    connect(fade, &QPropertyAnimation::finished, banner, [banner, done = std::move(done)] {
        // Drawn without the effect once still, so its text stays crisp.
        banner->setGraphicsEffect(nullptr);
        done();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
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
    // The cast holds because the constructor wraps each page with scrolling() before adding it to
    // the stack.
    return static_cast<QScrollArea *>(m_content->currentWidget())->widget();
}

bool SidebarFrame::acceptsTopLevelDrop(const QString &text) const
{
    // std::nullopt as the target stands for the top level, where a folder row passes its path.
    return m_services.folders && m_services.sources
           && acceptsFolderDrop(std::nullopt, text, *m_services.folders);
}

bool SidebarFrame::acceptTopLevelDrop(const QStringList &texts)
{
    // Returning false tells the tab that the drop was not taken; otherwise the answer is that of
    // dropOnFolder().
    if (!m_services.folders || !m_services.sources)
        return false;
    return dropOnFolder(std::nullopt, texts, *m_services.folders);
}

} // namespace quorlin::ui::sidebar
