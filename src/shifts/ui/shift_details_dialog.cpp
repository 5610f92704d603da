/*
 * Shows one shift's times, sales, payments and cash drawer in a dialog and prints its report. The
 * constructor lays out a stack of three pages, renders once and starts load(), which fetches the
 * summary through the controller and renders again. render() chooses the page from m_loading and
 * m_summary: a progress ring, a failure text or the built sections. section() records each title
 * and row as it builds them, and the text accessors search those records. load() and print() both
 * check after their wait that the dialog still exists before they touch its members.
 */
#include "shifts/ui/shift_details_dialog.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/glyph_view.h"
#include "core/ui/progress_ring.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "shifts/shift_display.h"
#include "shifts/shift_report.h"
#include "shifts/shifts_controller.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kPadding = 24;
constexpr int kSectionGap = 12;
constexpr int kRingSize = 32;
const QString kDash = u"\u2014"_s;

// Title row, buttons and the dialog's own padding: what the window must hold besides the sections.
constexpr int kChrome = 190;

QLabel* valueLabel(const QString& text, bool bold = false)
{
    auto* label = new QLabel(text);
    label->setFont(activeTheme().font(14, bold ? QFont::Bold : QFont::Medium));
    // Values are amounts, times and names laid out left to right, so that a sign stays before
    // its digits in Arabic too; they sit against the box's far edge in either direction.
    const bool rightToLeft = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    label->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute keeps Qt from mirroring the side, which is chosen here from the application's
    // direction. The label's own direction is forced to left to right and says nothing about where
    // the value column lies.
    label->setAlignment(
        Qt::AlignVCenter | Qt::AlignAbsolute | (rightToLeft ? Qt::AlignLeft : Qt::AlignRight));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

ShiftDetailsDialog::ShiftDetailsDialog(QPointer<ShiftsController> controller, Shift shift, QWidget* parent)
    : AppDialog(parent)
    , m_controller(std::move(controller))
    , m_shift(std::move(shift))
{
    setFixedWidth(kWidth);
    QVBoxLayout* column = content();
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSectionGap);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    // The icon, the title and the print button's text are chosen once from this, as the dialog
    // keeps its own copy of the shift.
    const bool closed = isClosed();
    titleRow->addWidget(
        new GlyphView(closed ? IconGlyph::history : IconGlyph::clock, 22, [closed](const AppTheme& theme) {
            return closed ? theme.scheme.onSurfaceVariant : varianceColor(VarianceTone::balanced);
        }));
    // Named by when it opened: the record's id means nothing to whoever reads the dialog.
    m_title = new QLabel(trKey(closed ? u"shifts.detailTitleClosed"_s : u"shifts.detailTitleOpen"_s,
        {{u"id"_s, ltrIsolate(formatDateTime(m_shift.openedAt))}}));
    m_title->setFont(activeTheme().font(activeTheme().titleBar.titleSize, QFont::DemiBold));
    titleRow->addWidget(m_title, 1);
    column->addLayout(titleRow);

    m_body = new QStackedWidget;
    auto* ringPage = new QWidget;
    auto* ringRow = new QHBoxLayout(ringPage);
    ringRow->addStretch();
    ringRow->addWidget(new ProgressRing(kRingSize, 3));
    ringRow->addStretch();
    m_failure = new QLabel(trKey(u"shifts.summaryLoadFailed"_s));
    m_failure->setWordWrap(true);
    setStyleRole(m_failure, u"muted"_s);
    m_sections = new QWidget;
    m_sectionColumn = new QVBoxLayout(m_sections);
    m_sectionColumn->setContentsMargins(0, 0, 0, 0);
    m_sectionColumn->setSpacing(kSectionGap);
    // The order of adding fixes the page numbers used by render() and the accessors: 0 is the
    // ring, 1 the failure text, 2 the scrolled sections.
    m_body->addWidget(ringPage);
    m_body->addWidget(m_failure);
    m_scroll = new ScrollPanel(m_sections);
    m_body->addWidget(m_scroll);
    column->addWidget(m_body);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_close = new AppButton(trKey(u"shifts.close"_s), AppButtonVariant::text);
    m_close->setOnPressed([this] { reject(); });
    m_print = new AppButton(
        trKey(closed ? u"shifts.reprintZReport"_s : u"shifts.printXReport"_s), AppButtonVariant::secondary);
    m_print->setGlyph(IconGlyph::receipt);
    buttons->addStretch();
    buttons->addWidget(m_close);
    buttons->addWidget(m_print);
    column->addSpacing(4);
    column->addLayout(buttons);

    // Sets up the first page before loading starts, so that load() finds a complete dialog even if
    // it finishes without waiting.
    render();
    runDetached(u"ShiftDetailsDialog.load"_s, load());
}

ShiftDetailsDialog::~ShiftDetailsDialog() = default;

QCoro::Task<> ShiftDetailsDialog::show(QPointer<ShiftsController> controller, Shift shift, QWidget* parent)
{
    // The parent may destroy the dialog while it is being awaited. The guarded pointer is then
    // null and the cleanup is skipped.
    QPointer<ShiftDetailsDialog> dialog
        = new ShiftDetailsDialog(std::move(controller), std::move(shift), parent);
    co_await awaitDialog(dialog.data());
    if (dialog) {
        dialog->deleteLater();
    }
}

QCoro::Task<> ShiftDetailsDialog::load()
{
    QPointer<ShiftDetailsDialog> self(this);
    // Without a controller nothing can be fetched. The summary stays empty, so render() shows the
    // failure page instead of a ring that never ends.
    if (!m_controller) {
        m_loading = false;
        render();
        co_return;
    }
    const std::optional<ShiftSummary> summary = co_await m_controller->loadSummary(m_shift.id);
    // The dialog can be closed and deleted during the wait, after which no member may be touched.
    // The guarded pointer was taken before the wait for this check.
    if (!stillAlive(self)) {
        co_return;
    }
    // An empty result is stored as it is and leads render() to the failure page. The summary and
    // the flag are both set before render() reads them.
    m_summary = summary;
    m_loading = false;
    render();
}

QCoro::Task<> ShiftDetailsDialog::print()
{
    // m_printing turns away a second press while a job runs, so one dialog has at most one print
    // under way.
    if (!m_controller || !m_summary || m_printing) {
        co_return;
    }
    QPointer<ShiftDetailsDialog> self(this);
    m_printing = true;
    m_print->setLoading(true);
    // The first argument tells the controller whether the shift is closed, the same condition that
    // chose between the Z and X report wording on the button.
    co_await m_controller->printReport(isClosed(), m_shift, *m_summary);
    // The dialog may have been closed while the job ran; only a shown one is told.
    if (!stillAlive(self)) {
        co_return;
    }
    m_printing = false;
    m_print->setLoading(false);
}

// Builds one bordered box with a heading and a grid of label and value pairs, and takes over the
// value labels by adding them to the grid. It also appends to m_rows and m_sectionTitles, so the
// order of calls is the order in which sectionTitles() lists them.
QWidget* ShiftDetailsDialog::section(const QString& titleKey, const QList<std::pair<QString, QLabel*>>& rows)
{
    const QString title = trKey(titleKey);
    auto* box = new QFrame;
    // Limits the border to this frame. Labels are QFrames too, and a rule for the bare type would
    // draw a border around each of them.
    box->setObjectName(u"shiftSection"_s);
    box->setStyleSheet(u"QFrame#shiftSection { border: 1px solid %1; border-radius: 10px; }"_s.arg(
        cssColor(activeTheme().scheme.outlineVariant)));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto* heading = new QLabel(title);
    heading->setFont(activeTheme().font(13, QFont::DemiBold));
    setStyleRole(heading, u"muted"_s);
    column->addWidget(heading);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    // The label column takes the spare width, which pushes the values to the far edge.
    grid->setColumnStretch(0, 1);
    int index = 0;
    for (const auto& [label, value] : rows) {
        auto* name = new QLabel(label);
        name->setFont(activeTheme().font(14));
        grid->addWidget(name, index, 0);
        grid->addWidget(value, index, 1);
        // Rows are recorded under the translated title and label, not the translation keys, so
        // lookups must use the texts as shown.
        m_rows.append({title, label, value});
        ++index;
    }
    column->addLayout(grid);
    m_sectionTitles << title;
    return box;
}

// Chooses the page and, once a summary is there, builds the sections. Sections and their records
// are only appended and never cleared, so the building part must run once per dialog; it is
// reached from load() after the summary arrives.
void ShiftDetailsDialog::render()
{
    // Starts with no print handler, so the button prints only after the checks below have found a
    // summary.
    m_print->setOnPressed({});
    if (m_loading) {
        m_body->setCurrentIndex(0);
        return;
    }
    if (!m_summary) {
        m_body->setCurrentIndex(1);
        return;
    }
    m_print->setOnPressed([this] { runDetached(u"ShiftDetailsDialog.print"_s, print()); });
    const ShiftSummary& summary = *m_summary;
    // Falls back to the raw user id if the controller is gone by now.
    const QString operatorName = m_controller ? m_controller->operatorName(m_shift.userId) : m_shift.userId;

    QList<std::pair<QString, QLabel*>> timing{
        {trKey(u"shifts.fieldOperator"_s), valueLabel(operatorName)},
        {trKey(u"shifts.fieldOpened"_s), valueLabel(formatDateTime(m_shift.openedAt))},
    };
    // A shift without a closing time simply has no such row, so rowValue() returns none for it.
    if (m_shift.closedAt) {
        timing.append({trKey(u"shifts.fieldClosed"_s), valueLabel(formatDateTime(*m_shift.closedAt))});
    }
    m_sectionColumn->addWidget(section(u"shifts.sectionTiming"_s, timing));

    m_sectionColumn->addWidget(section(u"shifts.sectionSales"_s,
        {
            {trKey(u"shifts.statTransactions"_s), valueLabel(QString::number(summary.salesCount))},
            {trKey(u"shifts.statGrossSales"_s), valueLabel(formatMoney(summary.salesTotal))},
            {trKey(u"shifts.statReturns"_s), valueLabel(ltrIsolate(formatDeduction(summary.returnsTotal)))},
            {trKey(u"shifts.statCashExpenses"_s),
                valueLabel(ltrIsolate(formatDeduction(summary.expensesTotal)))},
        }));

    QList<std::pair<QString, QLabel*>> payments;
    for (const auto& [method, amount] : summary.paymentsByMethod) {
        payments.append({shiftPaymentMethodLabel(method), valueLabel(formatMoney(amount))});
    }
    // Keeps the payments section from being an empty box: a dash stands in the label column and
    // the "no payments" text in the value column.
    if (payments.isEmpty()) {
        payments.append({kDash, valueLabel(trKey(u"shifts.noPayments"_s))});
    }
    m_sectionColumn->addWidget(section(u"shifts.paymentsByMethod"_s, payments));

    QList<std::pair<QString, QLabel*>> drawer{
        {trKey(u"shifts.openingFloat"_s), valueLabel(formatMoney(m_shift.openingCash))},
        {trKey(u"shifts.expectedCash"_s), valueLabel(formatMoney(summary.expectedCash), true)},
    };
    // The counted cash depends on its own optional value, while the variance row below depends on
    // the shift being closed.
    if (m_shift.closingCash) {
        drawer.append({trKey(u"shifts.countedCash"_s), valueLabel(formatMoney(*m_shift.closingCash))});
    }
    if (isClosed()) {
        // The same difference gives both the text and, through its tone, the colour, so the two
        // cannot disagree.
        const qint64 difference = detailVariance(m_shift, summary);
        QLabel* variance = valueLabel(varianceText(difference), true);
        QPalette palette = variance->palette();
        palette.setColor(QPalette::WindowText, varianceColor(varianceTone(difference)));
        variance->setPalette(palette);
        variance->setStyleSheet(u"color: %1;"_s.arg(cssColor(varianceColor(varianceTone(difference)))));
        drawer.append({trKey(u"shifts.variance"_s), variance});
    }
    m_sectionColumn->addWidget(section(u"shifts.sectionCashDrawer"_s, drawer));

    // Missing notes and notes of blanks only are treated alike: no section appears.
    const QString notes = m_shift.closingNotes.value_or(QString()).trimmed();
    if (!notes.isEmpty()) {
        auto* text = new QLabel(notes);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignVCenter | Qt::AlignLeading);
        text->setFont(activeTheme().font(14));
        // The section is made without rows, and the text goes below its empty grid across the full
        // width. It is recorded by hand with an empty label, so rowValue() finds the notes under
        // the section title and an empty string.
        auto* box = section(u"shifts.sectionNotes"_s, {});
        box->layout()->addWidget(text);
        m_rows.append({trKey(u"shifts.sectionNotes"_s), QString(), text});
        m_sectionColumn->addWidget(box);
    }
    m_body->setCurrentIndex(2);
    // A long shift scrolls inside the dialog rather than reaching past the window.
    const int windowHeight = parentWidget() ? parentWidget()->window()->height() : 800;
    // The sections get their natural height up to a limit. In a window 768 high the limit is 768 -
    // 190 = 578, so sections of 700 scroll and sections of 400 show whole. In one 400 high, 210 is
    // raised to 240. Without a parent, 800 is assumed, giving 610.
    m_scroll->setFixedHeight(
        std::min(m_sections->sizeHint().height(), std::max(240, windowHeight - kChrome)));
    // The new height must be known before the dialog is centred again.
    if (QLayout* column = layout()) {
        column->activate();
    }
    // The dialog must take its new size before it is centred, since the position depends on that
    // size.
    adjustSize();
    centerOverWindow();
}

QString ShiftDetailsDialog::titleText() const
{
    return m_title->text();
}

QStringList ShiftDetailsDialog::sectionTitles() const
{
    // Before the sections page is current this is empty, even though the stack already exists.
    return m_body->currentIndex() == 2 ? m_sectionTitles : QStringList();
}

QLabel* ShiftDetailsDialog::rowValueLabel(const QString& section, const QString& label) const
{
    // Returns the first row that matches both texts, or null when there is none, which includes
    // the time before the summary has loaded.
    for (const ShownRow& row : m_rows) {
        if (row.section == section && row.label == label) {
            return row.value;
        }
    }
    return nullptr;
}

std::optional<QString> ShiftDetailsDialog::rowValue(const QString& section, const QString& label) const
{
    const QLabel* value = rowValueLabel(section, label);
    // Tells a missing row, given as none, from a row whose text is empty.
    return value ? std::optional(value->text()) : std::nullopt;
}

QString ShiftDetailsDialog::failureText() const
{
    // The label holds its text from construction, so the current page decides whether it counts as
    // shown.
    return m_body->currentIndex() == 1 ? m_failure->text() : QString();
}

void ShiftDetailsDialog::showEvent(QShowEvent* event)
{
    AppDialog::showEvent(event);
    // The barrier is looked up on each show and may be null. Installing the same filter again does
    // not double it, as Qt only moves it to the front.
    if (QWidget* barrier = scrim()) {
        barrier->installEventFilter(this);
    }
}

void ShiftDetailsDialog::resizeEvent(QResizeEvent* event)
{
    AppDialog::resizeEvent(event);
    // The window system may apply a new size after the loaded summary asked for it.
    if (isVisible()) {
        centerOverWindow();
    }
}

bool ShiftDetailsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrim() && event->type() == QEvent::MouseButtonPress) {
        // Closing removes the barrier: not while it is still handling the press.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        // Consumes the press so that the barrier does not handle it as well. The queued call is
        // dropped if the dialog is destroyed before it runs.
        return true;
    }
    return AppDialog::eventFilter(watched, event);
}

} // namespace zavod
