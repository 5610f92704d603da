/*
 * Shows the controller's date range on a button that opens the range picker, with a second button
 * to clear it. Clicks only start controller actions; the label and the clear button follow the two
 * date properties through render(), so a range set elsewhere shows here too. A cancelled picker
 * changes neither property and leaves the display as it was.
 */
#include "expenses/ui/expense_date_range_button.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/property_watch.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "expenses/expenses_controller.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace zavod {

using namespace Qt::StringLiterals;

ExpenseDateRangeButton::ExpenseDateRangeButton(ExpensesController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_pick = new AppButton(trKey(u"expenses.dateRange"_s), AppButtonVariant::secondary);
    m_pick->setGlyph(IconGlyph::calendar);
    m_pick->setOnPressed([this] {
        if (m_controller) {
            runDetached(u"ExpensesController.pickDateRange"_s, m_controller->pickDateRange());
        }
    });
    m_clear = new QToolButton;
    m_clear->setAutoRaise(true);
    m_clear->setIcon(glyphIcon(IconGlyph::close, activeTheme().scheme.onSurfaceVariant));
    m_clear->setToolTip(trKey(u"expenses.clearDateRange"_s));
    connect(m_clear, &QToolButton::clicked, this, [this] {
        if (m_controller) {
            // Both ends are cleared in one call, since the controller takes both days or neither;
            // the list then loads from page 1.
            runDetached(
                u"ExpensesController.setDateRange"_s, m_controller->setDateRange(std::nullopt, std::nullopt));
        }
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_pick);
    row->addWidget(m_clear);
    // Later changes of either day call render() directly; the call below draws the range already
    // set when the widget is built.
    m_watches = onAnyChange({&controller.fromDate, &controller.toDate}, [this] { render(); });
    render();
}

void ExpenseDateRangeButton::render()
{
    if (!m_controller) {
        return;
    }
    const std::optional<QDate> from = m_controller->fromDate.value();
    const std::optional<QDate> to = m_controller->toDate.value();
    // With only one day set, the button keeps its plain label and the clear button stays hidden.
    // The days are given a time of noon below because the formatter is passed a date and time, and
    // noon is far from the midnight hours that a clock change can skip.
    const bool both = from && to;
    // Isolated, so that the two dates keep their order inside right-to-left text.
    m_pick->setText(both ? ltrIsolate(formatDate(QDateTime(*from, QTime(12, 0))) + u" \u2013 "_s
                        + formatDate(QDateTime(*to, QTime(12, 0))))
                         : trKey(u"expenses.dateRange"_s));
    // A hidden button takes no room in the layout, so the pick button stands alone when no range
    // is set.
    m_clear->setVisible(both);
}

} // namespace zavod
