/*
 * Shows where the user is in a paged list and turns arrow clicks into page requests. The texts and
 * the enabled arrows are derived from three stored numbers, which setState() replaces and render()
 * reads. A click only emits pageRequested; the stored page stays as it was until the owner answers
 * with another setState(). The icons take a separate path through refreshIcons(), since they
 * depend on the theme colour and the reading direction rather than on the page.
 */
#include "core/ui/pagination_bar.h"

#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {
constexpr int kTextSize = 13;
constexpr int kIconSize = 20;
} // namespace

PaginationBar::PaginationBar(QWidget* parent)
    : QWidget(parent)
{
    // The labels and buttons are made without a parent and come to belong to the bar when the
    // layout takes them in.
    const AppTheme& theme = activeTheme();
    m_showing = new QLabel;
    m_showing->setFont(theme.font(kTextSize));
    setStyleRole(m_showing, u"muted"_s);
    m_pageLabel = new QLabel;
    m_pageLabel->setFont(theme.font(kTextSize, QFont::DemiBold));
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    m_first = makeButton();
    m_previous = makeButton();
    m_next = makeButton();
    m_last = makeButton();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(2);
    row->addWidget(m_showing);
    row->addStretch(1);
    row->addWidget(m_first);
    row->addWidget(m_previous);
    row->addWidget(m_pageLabel);
    row->addWidget(m_next);
    row->addWidget(m_last);

    // The lambdas read the members at the moment of the click: with page 3 stored, previous asks
    // for 2 and next for 4. They check no bounds themselves but rely on render() having disabled
    // the arrows that lead nowhere, as a disabled button emits no clicked signal.
    connect(m_first, &QToolButton::clicked, this, [this] { Q_EMIT pageRequested(1); });
    connect(m_previous, &QToolButton::clicked, this, [this] { Q_EMIT pageRequested(m_page - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { Q_EMIT pageRequested(m_page + 1); });
    // The page count is worked out at the click, so it follows the latest total and page size.
    connect(m_last, &QToolButton::clicked, this,
        [this] { Q_EMIT pageRequested(summarizePage(m_total, m_page, m_pageSize).pageCount); });
    connect(&AppTranslations::instance(), &AppTranslations::languageChanged, this, [this] { render(); });
    // Both calls touch the child widgets, so they come after all of them exist. Until the first
    // setState(), render() shows the defaults: total 0, page 1.
    refreshIcons();
    render();
}

QToolButton* PaginationBar::makeButton()
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIconSize(QSize(kIconSize, kIconSize));
    // Reached with the Tab key only: a mouse click on an arrow leaves the keyboard focus where it
    // was.
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void PaginationBar::setState(int total, int page, int pageSize)
{
    m_total = total;
    m_page = page;
    m_pageSize = pageSize;
    render();
}

void PaginationBar::render()
{
    const PageSummary s = summarizePage(m_total, m_page, m_pageSize);
    m_showing->setText(pageRangeText(m_total, m_page, m_pageSize));
    m_pageLabel->setText(trKey(u"core.pagination.page"_s,
        { { u"page"_s, QString::number(m_page) }, { u"total"_s, QString::number(s.labelPageCount) } }));
    m_first->setEnabled(s.hasPrevious);
    m_previous->setEnabled(s.hasPrevious);
    m_next->setEnabled(s.hasNext);
    m_last->setEnabled(s.hasNext);
    m_first->setToolTip(trKey(u"core.pagination.firstPage"_s));
    m_previous->setToolTip(trKey(u"core.pagination.previousPage"_s));
    m_next->setToolTip(trKey(u"core.pagination.nextPage"_s));
    m_last->setToolTip(trKey(u"core.pagination.lastPage"_s));
}

// Only visibility changes here. render() goes on updating the hidden widgets, so they are current
// when compact mode is switched off.
void PaginationBar::setCompact(bool compact)
{
    m_first->setVisible(!compact);
    m_last->setVisible(!compact);
    m_pageLabel->setVisible(!compact);
}

QString PaginationBar::showingText() const
{
    return m_showing->text();
}

QString PaginationBar::pageText() const
{
    return m_pageLabel->text();
}

void PaginationBar::refreshIcons()
{
    // The arrows point along the reading direction: mirrored in a right-to-left screen.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QColor color = activeTheme().scheme.onSurfaceVariant;
    m_first->setIcon(glyphIcon(IconGlyph::firstPage, color, rtl));
    m_previous->setIcon(glyphIcon(IconGlyph::chevronLeft, color, rtl));
    m_next->setIcon(glyphIcon(IconGlyph::chevronRight, color, rtl));
    m_last->setIcon(glyphIcon(IconGlyph::lastPage, color, rtl));
}

// Colour and mirroring are settled when an icon is made, so a change of theme or direction needs
// new icons.
void PaginationBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::PaletteChange
        || event->type() == QEvent::StyleChange) {
        refreshIcons();
    }
    QWidget::changeEvent(event);
}

} // namespace zavod
