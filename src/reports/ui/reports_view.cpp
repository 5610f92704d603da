/*
 * Lays out the reports page: a tab strip beside a stack of six report pages, with a range chip and
 * an export button passed to the main layout. User choices go one way, as detached calls into the
 * controller; the widgets redraw only when the controller's properties notify them. Notifiers
 * report changes but not the starting state, so the constructors also run their refresh once. The
 * integer value of a `ReportTab` is the index into both the buttons and the page stack, so those
 * two orders must agree with the enum.
 */
#include "reports/ui/reports_view.h"

#include "core/async.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/icons.h"
#include "core/ui/loading_overlay.h"
#include "core/ui/progress_ring.h"
#include "core/ui/theme.h"
#include "navigation/ui/main_layout.h"
#include "reports/ui/report_tabs.h"
#include "reports_screen/reports_controller.h"

#include <QBoxLayout>
#include <QFrame>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The buttons are created in this order and looked up by the enum's integer value, so a tab's
// place here must equal that value.
constexpr ReportTab kTabs[] = {ReportTab::sales, ReportTab::profit, ReportTab::inventory, ReportTab::expenses,
    ReportTab::customers, ReportTab::suppliers};
constexpr int kTabButtonHeight = 44;
constexpr int kTabIcon = 20;

// Suppliers leaves the switch and takes the final return, which is also what a tab without its own
// case would get.
IconGlyph tabGlyph(ReportTab tab)
{
    switch (tab) {
    case ReportTab::sales:
        return IconGlyph::receipt;
    case ReportTab::profit:
        return IconGlyph::chart;
    case ReportTab::inventory:
        return IconGlyph::warehouse;
    case ReportTab::expenses:
        return IconGlyph::wallet;
    case ReportTab::customers:
        return IconGlyph::people;
    case ReportTab::suppliers:
        break;
    }
    return IconGlyph::truck;
}

// Print leaves the switch for the final return, so a format without its own case shares the
// receipt icon.
IconGlyph exportGlyph(ReportExportFormat format)
{
    switch (format) {
    case ReportExportFormat::pdf:
        return IconGlyph::note;
    case ReportExportFormat::excel:
        return IconGlyph::table;
    case ReportExportFormat::print:
        break;
    }
    return IconGlyph::receipt;
}

} // namespace

ReportTabButton::ReportTabButton(ReportTab tab, QWidget* parent)
    : QAbstractButton(parent)
    , m_tab(tab)
{
    setText(reportTabLabel(tab));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The tab bar calls this on every button at each tab change; the comparison limits repainting to
// the two whose state really changed.
void ReportTabButton::setCurrent(bool current)
{
    if (current != m_current) {
        m_current = current;
        update();
    }
}

// The height is binding because the vertical size policy is Fixed; the width is only a hint, as
// the Expanding policy lets the button fill the strip.
QSize ReportTabButton::sizeHint() const
{
    return {160, kTabButtonHeight};
}

void ReportTabButton::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tint is inset from the widget, so neighbouring boxes stand 6 px apart: 2 px below one, 2
    // px of layout spacing and 2 px above the next. The whole widget still takes clicks.
    const QRectF box = QRectF(rect()).adjusted(6, 2, -6, -2);
    if (m_current) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(theme.scheme.primary, 0.10));
        painter.drawRoundedRect(box, 8, 8);
    } else if (underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(theme.scheme.onSurface, 0.04));
        painter.drawRoundedRect(box, 8, 8);
    }
    const QColor ink = m_current ? theme.scheme.primary : theme.scheme.onSurface;
    const QColor iconInk = m_current ? theme.scheme.primary : theme.scheme.onSurfaceVariant;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // In a 176 px button the box runs from 6 to 170. Left to right, the icon starts at 18 and the
    // text fills 50 to 162; right to left, the icon starts at 138 and the text fills 14 to 126.
    const double iconX = rtl ? box.right() - 12 - kTabIcon : box.left() + 12;
    paintGlyph(painter, QRectF(iconX, box.center().y() - kTabIcon / 2.0, kTabIcon, kTabIcon), tabGlyph(m_tab),
        iconInk);
    // The same font must both paint and measure the label: the current tab is set bolder, so its
    // text is wider and may be elided sooner.
    const QFont font = theme.font(14, m_current ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(ink);
    const double textStart = 12 + kTabIcon + 12;
    const QRectF textBox = rtl ? box.adjusted(8, 0, -textStart, 0) : box.adjusted(textStart, 0, -8, 0);
    // Left, which the painter turns to the right on a right-to-left page.
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetrics(font).elidedText(text(), Qt::ElideRight, static_cast<int>(textBox.width())));
}

ReportTabBar::ReportTabBar(ReportsController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    setObjectName(u"reportTabBar"_s);
    setFixedWidth(report_layout::kTabBarWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(2);
    for (const ReportTab tab : kTabs) {
        auto* button = new ReportTabButton(tab);
        m_buttons.append(button);
        column->addWidget(button);
        // The click doesn't mark the button itself. The highlight moves when the controller's
        // `tab` changes and the notifier runs `refresh`, so it also follows changes made
        // elsewhere.
        connect(button, &QAbstractButton::clicked, this, [this, tab] {
            if (m_controller) {
                runDetached(u"ReportsController.selectTab"_s, m_controller->selectTab(tab));
            }
        });
    }
    column->addStretch(1);
    m_watch = controller.tab.addNotifier([this] { refresh(); });
    refresh();
}

// Gives null when the enum's value lies outside the button list.
ReportTabButton* ReportTabBar::button(ReportTab tab) const
{
    return m_buttons.value(static_cast<int>(tab));
}

// Compares every button with the controller's tab, which clears the old highlight and sets the new
// one in a single pass.
void ReportTabBar::refresh()
{
    if (!m_controller) {
        return;
    }
    for (ReportTabButton* button : m_buttons) {
        button->setCurrent(button->tab() == m_controller->tab.value());
    }
}

ReportRangeBar::ReportRangeBar(ReportsController& controller, QWidget* parent)
    : QToolButton(parent)
    , m_controller(&controller)
    , m_menu(new QMenu(this))
{
    setObjectName(u"reportRangeBar"_s);
    // A press opens the menu at once, so the chip needs no click handler of its own.
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const AppTheme& theme = activeTheme();
    setFont(theme.font(13, QFont::DemiBold));
    setIcon(glyphIcon(IconGlyph::calendar, theme.scheme.onSurfaceVariant));
    setStyleSheet(
        u"QToolButton { border: 1px solid %1; border-radius: 8px; padding: 5px 24px 5px 10px; }"
        u"QToolButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: right center; "
        u"right: 8px; }"_s.arg(cssColor(theme.fixed.fieldBorder)));
    setMenu(m_menu);
    // The entries are rebuilt just before each showing, so labels and check mark reflect the
    // controller at that moment and need no notifier.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { openPresetMenu(); });
    // Both properties are watched because the custom dates can change while the preset stays the
    // same.
    m_watches = onAnyChange({&controller.preset, &controller.customRange}, [this] { refresh(); });
    refresh();
}

ReportRangeBar::~ReportRangeBar() = default;

void ReportRangeBar::refresh()
{
    if (m_controller) {
        setText(m_controller->rangeLabel());
    }
}

// Fills the menu without showing it. Each call deletes the actions of the previous build, so a
// `QAction` pointer kept from an earlier call must not be used again.
QMenu* ReportRangeBar::presetMenu()
{
    openPresetMenu();
    return m_menu;
}

void ReportRangeBar::openPresetMenu()
{
    // Cleared before the controller is checked, so once the controller is gone the menu is left
    // empty instead of offering old entries.
    m_menu->clear();
    if (!m_controller) {
        return;
    }
    for (const ReportPresetMenuEntry& entry : m_controller->presetMenu()) {
        QAction* action = m_menu->addAction(entry.label);
        // Checkable entries keep the check mark's indent whether they carry it or not.
        action->setCheckable(true);
        // Qt toggles a checkable action by itself when it is clicked; the rebuild at the next
        // opening sets the mark from the controller again.
        action->setChecked(entry.current);
        // Copied because `entry` refers into a list that ends with the loop, while the connected
        // lambda lives as long as the action.
        const ReportRangePreset preset = entry.preset;
        connect(action, &QAction::triggered, this, [this, preset] { choose(preset); });
    }
}

void ReportRangeBar::choose(ReportRangePreset preset)
{
    if (m_controller) {
        runDetached(u"ReportsController.choosePreset"_s, m_controller->choosePreset(preset));
    }
}

ReportExportButton::ReportExportButton(ReportsController& controller, QWidget* parent)
    : QToolButton(parent)
    , m_controller(&controller)
    , m_menu(new QMenu(this))
    , m_ring(new ProgressRing(16, 2, this))
{
    setObjectName(u"reportExportButton"_s);
    setToolTip(trKey(u"reports.exportThisReport"_s));
    setText(trKey(u"reports.export"_s));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const AppTheme& theme = activeTheme();
    setFont(theme.font(13, QFont::DemiBold));
    setIcon(glyphIcon(IconGlyph::cloudUpload, theme.scheme.onPrimary));
    setStyleSheet(
        u"QToolButton { background-color: %1; color: %2; border: none; border-radius: 8px; "
        u"padding: 6px 14px; }"
        u"QToolButton:disabled { background-color: %3; color: %4; }"
        u"QToolButton::menu-indicator { image: none; width: 0; }"_s.arg(cssColor(theme.scheme.primary),
            cssColor(theme.scheme.onPrimary), cssColor(withOpacity(theme.scheme.primary, 0.45)),
            cssColor(withOpacity(theme.scheme.onPrimary, 0.8))));
    m_ring->setColor(theme.scheme.onPrimary);
    m_ring->hide();
    // These entries are built once, unlike the range menu, so their labels and icon colours stay
    // as they were at construction.
    for (const ReportExportMenuEntry& entry : reportExportMenu()) {
        QAction* action = m_menu->addAction(
            glyphIcon(exportGlyph(entry.format), theme.scheme.onSurfaceVariant), entry.label);
        action->setData(entry.value);
        const ReportExportFormat format = entry.format;
        // The export runs detached; the button learns of its start and end only through the
        // `exporting` property watched below.
        connect(action, &QAction::triggered, this, [this, format] {
            if (m_controller) {
                runDetached(u"ReportsController.exportReport"_s, m_controller->exportReport(format));
            }
        });
    }
    setMenu(m_menu);
    m_watch = controller.exporting.addNotifier([this] { refresh(); });
    refresh();
}

ReportExportButton::~ReportExportButton() = default;

void ReportExportButton::refresh()
{
    if (!m_controller) {
        return;
    }
    const bool busy = m_controller->exporting.value();
    // Disabling the button keeps its menu from starting a second export while one is running.
    setEnabled(!busy);
    const AppTheme& theme = activeTheme();
    // The ring stands where the icon was; an empty icon of the same size keeps the label still.
    if (busy) {
        QPixmap blank(iconSize());
        blank.fill(Qt::transparent);
        setIcon(QIcon(blank));
    } else {
        setIcon(glyphIcon(IconGlyph::cloudUpload, theme.scheme.onPrimary));
    }
    m_ring->setVisible(busy);
    // Raised above sibling widgets so that nothing else inside the button covers the ring.
    m_ring->raise();
}

void ReportExportButton::resizeEvent(QResizeEvent* event)
{
    QToolButton::resizeEvent(event);
    // The 14 px matches the horizontal padding in the style sheet and 16 is the ring's size, which
    // puts the ring over the icon's place. In a button 120 px wide it starts at 14, or at 90 when
    // laid out right to left; change padding and offset together.
    const int x = layoutDirection() == Qt::RightToLeft ? width() - 14 - 16 : 14;
    m_ring->setGeometry(x, (height() - 16) / 2, 16, 16);
}

ReportsView::ReportsView(ReportsController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_tabBar(new ReportTabBar(controller))
    , m_range(new ReportRangeBar(controller))
    , m_export(new ReportExportButton(controller))
    , m_pages(new QStackedWidget)
{
    setObjectName(u"reportsView"_s);
    // The stack numbers its pages in the order they are added, and `follow` and `page` index it by
    // the enum's value, so a new page must go in at its tab's value.
    m_pages->addWidget(new SalesReportTab(controller));
    m_pages->addWidget(new ProfitReportTab(controller));
    m_pages->addWidget(new InventoryReportTab(controller));
    m_pages->addWidget(new ExpensesReportTab(controller));
    m_pages->addWidget(new CustomersReportTab(controller));
    m_pages->addWidget(new SuppliersReportTab(controller));
    // The overlay takes the stack and goes into the row in its place, so the tab strip stays
    // outside the overlay.
    m_overlay = new LoadingOverlay(m_pages);

    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_tabBar);
    auto* divider = new QFrame;
    setStyleRole(divider, u"divider"_s);
    divider->setFixedWidth(1);
    row->addWidget(divider);
    row->addWidget(m_overlay, 1);

    // Serves as the callback for both properties and sets the first state. It applies tab and
    // loading together, so it doesn't matter which of them changed.
    const auto follow = [this] {
        if (!m_controller) {
            return;
        }
        m_pages->setCurrentIndex(static_cast<int>(m_controller->tab.value()));
        m_overlay->setLoading(m_controller->loading.value());
    };
    m_watches = onAnyChange({&controller.tab, &controller.loading}, follow);
    follow();

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new MainLayout(trKey(u"reports.title"_s), body, {m_range, m_export}));
}

// Drops the notifiers before anything else is torn down, so a late change of tab or loading cannot
// run `follow` on a half-destroyed page.
ReportsView::~ReportsView()
{
    m_watches.clear();
}

// Gives null when the stack has no widget at that index or the widget is not a `ReportTabPage`.
ReportTabPage* ReportsView::page(ReportTab tab) const
{
    return qobject_cast<ReportTabPage*>(m_pages->widget(static_cast<int>(tab)));
}

} // namespace zavod
