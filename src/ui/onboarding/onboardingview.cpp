/*
 * Shows the onboarding card: progress bar, step label, the current page and the button bar.
 * OnboardingFlow holds the state; buttons and keys only call it, and its signals lead back to
 * showStep(), which replaces the page, and refreshNavigation(), which updates the bar and buttons.
 * After a page change fitPage() sets the card's height from the tallest page, so the card keeps
 * its size from step to step where the parent has room. Showing the card starts the flow and
 * hiding it stops it.
 */
#include "ui/onboarding/onboardingview.h"

#include "platform/threading.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/theme/themedwidgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace quorlin::ui::onboarding {

using design::AppTheme;
using Navigation = OnboardingFlow::Navigation;

OnboardingView::OnboardingView(Setup setup, QWidget *parent) : QWidget(parent)
{
    Q_ASSERT(isGuiThread());
    // The mode has to be read here, before setup.flow is moved into the flow below.
    setObjectName(setup.flow.mode == OnboardingMode::tour ? QStringLiteral("tourCard")
                                                          : QStringLiteral("onboardingCard"));
    setFixedSize(cardSize);
    setFocusPolicy(Qt::StrongFocus);
    design::followTheme(this);
    m_flow = new OnboardingFlow(std::move(setup.flow), this);
    m_context.flow = m_flow;
    m_context.dataRoot = setup.dataRoot;
    m_context.relaunch = std::move(setup.relaunch);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(28, 26, 28, 22);
    stack->setSpacing(0);
    m_progress = new OnboardingProgress(this);
    stack->addWidget(m_progress);
    stack->addSpacing(18);
    design::PaddedLabel::Look labelLook =
        design::PaddedLabel::oneLine(11.5, AppTheme::titleWeight, AppTheme::textPrimary, 0.345);
    labelLook.textColor = [] { return AppTheme::accent().toColor(); };
    m_stepLabel = new design::PaddedLabel(QString(), labelLook, this);
    m_stepLabel->setObjectName(QStringLiteral("stepLabel"));
    stack->addWidget(m_stepLabel);
    stack->addSpacing(10);
    // Holds the one page on show. Its stretch of 1 gives it all the height the fixed parts leave,
    // which is the height fitPage() measures against.
    m_pageHolder = new QVBoxLayout;
    m_pageHolder->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(m_pageHolder, 1);
    stack->addSpacing(14);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(8);
    m_left = new design::QuorlinButton(QString(), design::QuorlinButtonStyle::text(12.5, AppTheme::textSecondary), this);
    m_left->setObjectName(QStringLiteral("leftButton"));
    m_back = new design::QuorlinButton(OnboardingFlow::backText, design::QuorlinButtonStyle::outline(12.5), this);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_forward = new design::QuorlinButton(QString(), design::QuorlinButtonStyle::solid(12.5), this);
    m_forward->setObjectName(QStringLiteral("forwardButton"));
    bar->addWidget(m_left);
    bar->addStretch(1);
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    stack->addLayout(bar);

    // The button has two meanings, so the flow is asked at the time of the click. The else branch
    // stands for skipping alone, since refreshNavigation() hides the button when left is none.
    connect(m_left, &QAbstractButton::clicked, this, [this] {
        if (m_flow->navigation().left == Navigation::Left::close)
            m_flow->close();
        else
            m_flow->skipToSignIn();
    });
    connect(m_back, &QAbstractButton::clicked, m_flow, &OnboardingFlow::goBack);
    connect(m_forward, &QAbstractButton::clicked, this, [this] {
        switch (m_flow->navigation().forward) {
        case Navigation::Forward::next: m_flow->goNext(); break;
        case Navigation::Forward::close: m_flow->close(); break;
        case Navigation::Forward::start: m_flow->complete(); break;
        }
    });
    // Only the tour can be left this way; the first run ignores Escape.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With this context Escape works while the focus is on the card or on anything inside it, and
    // not elsewhere in the window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_flow->navigation().escapeCloses)
            m_flow->close();
    });

    connect(m_flow, &OnboardingFlow::stepChanged, this, &OnboardingView::showStep);
    // A change of sign-in rebuilds the page only on the ready step, the one that shows it, and
    // only if it differs from what was drawn. The navigation is refreshed on every step because
    // the buttons may depend on it.
    connect(m_flow, &OnboardingFlow::signedInChanged, this, [this] {
        if (m_flow->currentStep() == OnboardingStep::ready && m_flow->isSignedIn() != m_shownSignedIn)
            showStep();
        refreshNavigation();
    });
    // The memo page holds the shortcut texts as they were when it was built; showStep() exempts
    // that step from its early return, so this call really makes a new page.
    connect(m_flow, &OnboardingFlow::shortcutRevisionChanged, this, [this] {
        if (m_shownStep == OnboardingStep::memo)
            showStep();
    });
    connect(m_flow, &OnboardingFlow::dismissed, this, &OnboardingView::dismissed);
    m_page = nullptr;
    showStep();
}

OnboardingView::~OnboardingView() = default;

void OnboardingView::showStep()
{
    const OnboardingStep step = m_flow->currentStep();
    // A stored value that changed without changing the step keeps the page (and its scrolling),
    // unless the page shows what changed.
    const bool sameStep = m_page && step == m_shownStep;
    const int scrolled = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    if (sameStep && step != OnboardingStep::memo
        && !(step == OnboardingStep::ready && m_flow->isSignedIn() != m_shownSignedIn)) {
        refreshNavigation();
        return;
    }
    // The old page may hold the button whose click led here, so it is hidden now and deleted from
    // the event loop.
    if (m_pageFrame) {
        m_pageFrame->hide();
        m_pageFrame->deleteLater();
    }
    // Stays null for the steps without a scroll area, and fitPage() uses that to tell the two
    // kinds apart.
    m_scroll = nullptr;
    m_shownStep = step;
    m_shownSignedIn = m_flow->isSignedIn();
    m_page = pageFor(step, m_context);
    m_page->setObjectName(QStringLiteral("page-") + rawValue(step));
    // The page at its own height at the top; what is left stays empty.
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *holderStack = new QVBoxLayout(holder);
    holderStack->setContentsMargins(0, 0, 0, 0);
    holderStack->addWidget(m_page);
    holderStack->addStretch(1);
    // These two pages are placed directly in the holder and do not scroll; the others go into a
    // scroll area, since the card's growth is limited by its parent.
    if (step == OnboardingStep::permissions || step == OnboardingStep::ready) {
        m_pageFrame = holder;
        m_pageHolder->addWidget(holder);
    } else {
        m_scroll = new QScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidgetResizable(true);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_scroll->setWidget(holder);
        // setWidget fills the page with the window colour; the card's surface shows through.
        holder->setAutoFillBackground(false);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_scroll->setAutoFillBackground(false);
        m_pageFrame = m_scroll;
        m_pageHolder->addWidget(m_scroll);
        // What the estimate missed (text that wraps once laid out) still grows the card.
        connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
                [this](int, int maximum) { growBy(maximum); });
        if (sameStep)
            m_scroll->verticalScrollBar()->setValue(scrolled);
    }
    m_stepLabel->setText(onboarding::stepLabel(step));
    refreshNavigation();
    fitPage();
}

// Starts again from the base height so that growth from an earlier page does not add up.
// activate() makes the layout run now, because the widths and heights read below would otherwise
// still be the old ones.
void OnboardingView::fitPage()
{
    const int before = height();
    setFixedHeight(cardSize.height());
    if (m_scroll) {
        // A page made while the card shows is still hidden, and a layout skips hidden widgets.
        m_scroll->show();
        layout()->activate();
        QWidget *content = m_scroll->widget();
        const int width = m_scroll->width();
        const int needed = content->hasHeightForWidth() ? content->heightForWidth(width)
                                                         : content->sizeHint().height();
        // If this page needs 520, the tallest 560 and the area is 480 high, the card grows by 560
        // - 480 = 80. A negative result is ignored by growBy().
        growBy(std::max(needed, tallestPage(width)) - m_scroll->height());
    } else if (m_pageFrame && m_flow->navigation().back) {
        // A card with no way back (one that starts at sign-in) never shows the taller pages.
        m_pageFrame->show();
        layout()->activate();
        growBy(tallestPage(m_pageFrame->width()) - m_pageFrame->height());
    }
    // growBy() centres the card only when it grows; this also covers a card that ended up lower
    // than before.
    if (parentWidget() && height() != before)
        move(x(), (parentWidget()->height() - height()) / 2);
}

// Builds each scrolling page of the flow off screen, measures it and deletes it. As that is
// costly, the result is kept for the last width asked for, and the pages are built again only when
// the width differs.
int OnboardingView::tallestPage(int width)
{
    if (width == m_tallestWidth)
        return m_tallest;
    m_tallestWidth = width;
    m_tallest = 0;
    for (const OnboardingStep step : m_flow->steps()) {
        // The permissions and sign-in pages are made to fit the card as it is.
        if (step == OnboardingStep::permissions || step == OnboardingStep::ready)
            continue;
        const std::unique_ptr<QWidget> page(pageFor(step, m_context));
        m_tallest = std::max(m_tallest, page->hasHeightForWidth() ? page->heightForWidth(width)
                                                                  : page->sizeHint().height());
    }
    return m_tallest;
}

// Grows the card but leaves 20 points free above and below it: in a parent 700 high it stops at
// 660. The base height wins over that limit, so a small parent never makes the card lower than
// cardSize. Once the limit is reached the height no longer changes and the page scrolls.
void OnboardingView::growBy(int extra)
{
    if (extra <= 0)
        return;
    int grown = height() + extra;
    if (parentWidget())
        grown = std::max(cardSize.height(), std::min(grown, parentWidget()->height() - 2 * 20));
    if (grown == height())
        return;
    setFixedHeight(grown);
    if (parentWidget())
        move(x(), (parentWidget()->height() - height()) / 2);
}

void OnboardingView::refreshNavigation()
{
    const Navigation shown = m_flow->navigation();
    const auto index = m_flow->currentIndex();
    // When the flow has no current index the bar is drawn as on the first step.
    m_progress->setSteps(m_flow->steps().size(), index.value_or(0));
    m_left->setVisible(shown.left != Navigation::Left::none);
    m_left->setText(shown.left == Navigation::Left::close ? OnboardingFlow::closeText : OnboardingFlow::laterText);
    m_back->setVisible(shown.back);
    switch (shown.forward) {
    case Navigation::Forward::next: m_forward->setText(OnboardingFlow::nextText); break;
    case Navigation::Forward::close: m_forward->setText(OnboardingFlow::closeText); break;
    case Navigation::Forward::start: m_forward->setText(OnboardingFlow::startText); break;
    }
    m_forward->setEnabled(shown.forwardEnabled);
}

void OnboardingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Only the rounded shape is filled, so what lies behind the card shows at its corners.
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(path, AppTheme::surface.current());
}

void OnboardingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_flow->start();
}

void OnboardingView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_flow->stop();
}

void OnboardingView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A button reached with Tab is the one Return presses, as on the rest of the desktop.
    auto *focused = qobject_cast<QAbstractButton *>(focusWidget());
    // Return falls back to the forward button when the focus is on no button of this card.
    QAbstractButton *pressed = focused && isAncestorOf(focused) ? focused : m_forward;
    if (pressed->isVisible() && pressed->isEnabled())
        pressed->click();
    // The key is used up even if the button was hidden or disabled, so it does not go on to the
    // parent.
    event->accept();
}

void OnboardingView::mousePressEvent(QMouseEvent *event)
{
    // A click on the card stays with it instead of reaching the dimming behind.
    event->accept();
}

} // namespace quorlin::ui::onboarding
