/*
 * Shows the current shift with its figures and payments, and starts the X report and close flows.
 * The constructor builds the fixed widgets and subscribes to the controller's properties; each
 * change runs render(), which rewires the buttons, updates the opening line and switches between
 * progress ring and figures. Only when the summary differs from m_shown does it go on to
 * renderSummary(), which replaces the stat cards and payment chips. The text accessors read back
 * from the widgets what is on show, so they follow the same page and visibility state.
 */
#include "shifts/ui/open_shift_panel.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/flow_layout.h"
#include "core/ui/order_status_badge.h"
#include "core/ui/progress_ring.h"
#include "core/ui/stat_card.h"
#include "core/ui/theme.h"
#include "shifts/shift_display.h"
#include "shifts/shifts_controller.h"
#include "shifts/ui/shift_flows.h"
#include "shifts/ui/shift_stat_grid.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The green serves both the status pill and the gross sales card; the others colour one card each.
const QColor kOpenGreen(0x2E, 0x7D, 0x32);
const QColor kReturnsAmber(0xEF, 0x8F, 0x00);
const QColor kExpensesPurple(0x7B, 0x1F, 0xA2);
const QColor kCashTeal(0x00, 0x89, 0x7B);

// Takes a translation key for the title, but a value and subtitle that are already formatted and
// translated. The card has no parent yet; the caller hands it to the grid. No colour is passed on
// as nullopt, as for the transactions card.
StatCard* card(const QString& key, const QString& value, IconGlyph glyph, std::optional<QColor> color,
    const QString& subtitle = {})
{
    auto* stat = new StatCard(trKey(key), value, glyph);
    stat->setColor(color);
    if (!subtitle.isEmpty()) {
        stat->setSubtitle(subtitle);
    }
    return stat;
}

QWidget* paymentChip(const QString& label, const QString& amount)
{
    auto* chip = new QFrame;
    // The style sheet selects by this object name. QLabel derives from QFrame, so a bare QFrame
    // rule would also give the two labels inside their own background and rounded corners.
    chip->setObjectName(u"paymentChip"_s);
    chip->setStyleSheet(u"QFrame#paymentChip { background: %1; border-radius: 14px; }"_s.arg(
        cssColor(activeTheme().scheme.surfaceContainerHigh)));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);
    auto* name = new QLabel(label);
    name->setFont(activeTheme().font(13));
    auto* value = new QLabel(amount);
    value->setFont(activeTheme().font(13, QFont::Bold));
    row->addWidget(name);
    row->addWidget(value);
    // paymentChips() reads this name back, so its form, label, space, amount, is what callers of
    // that method get.
    chip->setAccessibleName(label + u' ' + amount);
    return chip;
}

} // namespace

OpenShiftPanel::OpenShiftPanel(ShiftsController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    auto* frame = new QFrame;
    setStyleRole(frame, u"card"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto* pill = new OrderStatusBadge(trKey(u"shifts.statusOpen"_s), kOpenGreen);
    titleRow->addWidget(pill);
    auto* heading = new QLabel(trKey(u"shifts.currentShift"_s));
    heading->setFont(activeTheme().font(18, QFont::DemiBold));
    titleRow->addWidget(heading);
    titleRow->addStretch();
    titles->addLayout(titleRow);
    m_openedBy = new QLabel;
    setStyleRole(m_openedBy, u"muted"_s);
    titles->addWidget(m_openedBy);
    header->addLayout(titles, 1);

    m_xReport = new AppButton(trKey(u"shifts.xReport"_s), AppButtonVariant::secondary);
    m_xReport->setGlyph(IconGlyph::receipt);
    m_xReport->setToolTip(trKey(u"shifts.xReportTooltip"_s));
    m_close = new AppButton(trKey(u"shifts.closeShift"_s), AppButtonVariant::danger);
    m_close->setGlyph(IconGlyph::lock);
    header->addWidget(m_xReport, 0, Qt::AlignTop);
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);

    m_figures = new QStackedWidget;
    auto* ringPage = new QWidget;
    auto* ringRow = new QHBoxLayout(ringPage);
    ringRow->addStretch();
    ringRow->addWidget(new ProgressRing(32, 3));
    ringRow->addStretch();
    auto* figures = new QWidget;
    auto* figureColumn = new QVBoxLayout(figures);
    figureColumn->setContentsMargins(0, 0, 0, 0);
    figureColumn->setSpacing(12);
    m_grid = new ShiftStatGrid;
    figureColumn->addWidget(m_grid);
    m_paymentsHeading = new QLabel(trKey(u"shifts.paymentsByMethod"_s));
    m_paymentsHeading->setFont(activeTheme().font(14, QFont::DemiBold));
    figureColumn->addWidget(m_paymentsHeading);
    m_noPayments = new QLabel(trKey(u"shifts.noPaymentsYet"_s));
    setStyleRole(m_noPayments, u"muted"_s);
    figureColumn->addWidget(m_noPayments);
    m_chips = new QWidget;
    m_chipFlow = new FlowLayout(m_chips, 8, 8);
    m_chipFlow->setContentsMargins(0, 0, 0, 0);
    figureColumn->addWidget(m_chips);
    // The order of these two calls fixes the page numbers that render() and the accessors use: 0
    // is the ring, 1 the figures.
    m_figures->addWidget(ringPage);
    m_figures->addWidget(figures);
    column->addWidget(m_figures);

    // The operator names are watched too because the opening line shows a name looked up by user
    // id, which may become known only after the shift itself. The notifiers live in m_watches and
    // end with the panel.
    m_watches = onAnyChange({&controller.currentShift, &controller.currentSummary, &controller.busy,
                                &controller.canCloseShift, &controller.operatorNames},
        [this] { render(); });
    render();
}

void OpenShiftPanel::render()
{
    if (!m_controller) {
        return;
    }
    const std::optional<Shift> shift = m_controller->currentShift.value();
    const std::optional<ShiftSummary> summary = m_controller->currentSummary.value();
    // The shift and its summary are separate properties and may arrive at different times. Both
    // are needed for the figures and for either button; closing also needs the permission.
    const bool loaded = shift && summary;
    const bool mayClose = m_controller->canCloseShift.value();
    QPointer<ShiftsController> controller = m_controller;
    m_close->setToolTip(mayClose ? QString() : trKey(u"shifts.cannotCloseTooltip"_s));
    m_close->setLoading(m_controller->busy.value());
    if (loaded && mayClose) {
        // The handler keeps its own copies of the shift and summary, so the flow gets the figures
        // of this render even if the properties change while it runs. A later change renders again
        // and installs a handler with new copies.
        m_close->setOnPressed([this, controller, shift = *shift, summary = *summary] {
            runDetached(u"ShiftsView.closeFlow"_s, runCloseShiftFlow(controller, shift, summary, this));
        });
    } else {
        m_close->setOnPressed({});
    }
    if (loaded) {
        // Unlike the close handler this one does not capture the panel, only the guarded
        // controller pointer and the copied data. It needs no permission, just loaded figures.
        m_xReport->setOnPressed([controller, shift = *shift, summary = *summary] {
            runDetached(u"ShiftsController.printReport"_s, runXReport(controller, shift, summary));
        });
    } else {
        m_xReport->setOnPressed({});
    }
    // By now both buttons have lost their handlers, since loaded is false without a shift. The
    // opening line, the page and m_shown keep their last state.
    if (!shift) {
        return;
    }
    m_openedBy->setText(trKey(u"shifts.openedByAt"_s,
        {{u"name"_s, m_controller->operatorName(shift->userId)},
            {u"at"_s, formatDateTime(shift->openedAt)}}));
    // A shift whose summary has not come yet shows the ring, with the opening line already filled
    // in above it.
    m_figures->setCurrentIndex(loaded ? 1 : 0);
    // Busy and permission changes redraw the buttons only; the cards are made again only for
    // new figures.
    if (loaded && summary != m_shown) {
        renderSummary(*summary);
    }
    // An empty summary is stored as well. If the summary goes from a value to none and back to the
    // same value, m_shown is empty in between, so the cards are built again.
    m_shown = summary;
}

// Rebuilds all cards and chips from one summary. Net sales and the opening cash appear as
// subtitles of the gross sales and expected cash cards.
void OpenShiftPanel::renderSummary(const ShiftSummary& summary)
{
    m_grid->setCards({
        card(u"shifts.statTransactions"_s, QString::number(summary.salesCount), IconGlyph::receipt,
            std::nullopt),
        card(u"shifts.statGrossSales"_s, formatMoney(summary.salesTotal), IconGlyph::chart, kOpenGreen,
            trKey(u"shifts.statNet"_s, {{u"amount"_s, formatMoney(summary.net())}})),
        card(u"shifts.statReturns"_s, formatMoney(summary.returnsTotal), IconGlyph::restore, kReturnsAmber),
        card(u"shifts.statCashExpenses"_s, formatMoney(summary.expensesTotal), IconGlyph::wallet,
            kExpensesPurple),
        card(u"shifts.statExpectedCash"_s, formatMoney(summary.expectedCash), IconGlyph::pointOfSale,
            kCashTeal, trKey(u"shifts.statFloat"_s, {{u"amount"_s, formatMoney(summary.openingCash)}})),
    });
    // Taking an item out of a layout neither deletes its widget nor removes it from the parent, so
    // both are deleted here; otherwise old chips would stay behind as children of m_chips. Index 0
    // is taken until the layout returns null.
    while (QLayoutItem* item = m_chipFlow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Either the heading with its chips or the "no payments" text is visible, never both.
    const bool none = summary.paymentsByMethod.isEmpty();
    m_paymentsHeading->setVisible(!none);
    m_noPayments->setVisible(none);
    m_chips->setVisible(!none);
    for (const auto& [method, amount] : summary.paymentsByMethod) {
        m_chipFlow->addWidget(paymentChip(shiftPaymentMethodLabel(method), formatMoney(amount)));
    }
}

QString OpenShiftPanel::openedByText() const
{
    return m_openedBy->text();
}

QStringList OpenShiftPanel::paymentChips() const
{
    QStringList texts;
    // isHidden() tells whether the widget itself was hidden, while isVisible() would also be false
    // whenever the panel is not on screen. The page check is needed because chips of an earlier
    // summary survive while the ring shows.
    if (m_figures->currentIndex() != 1 || m_chips->isHidden()) {
        return texts;
    }
    for (int i = 0; i < m_chipFlow->count(); ++i) {
        if (QWidget* chip = m_chipFlow->itemAt(i)->widget()) {
            texts << chip->accessibleName();
        }
    }
    return texts;
}

QString OpenShiftPanel::noPaymentsText() const
{
    // The text is set from the start, so it counts only when the figures page is current and the
    // label has not been hidden by renderSummary().
    return m_figures->currentIndex() == 1 && !m_noPayments->isHidden() ? m_noPayments->text() : QString();
}

bool OpenShiftPanel::showsProgress() const
{
    return m_figures->currentIndex() == 0;
}

} // namespace zavod
