/*
 * Shows the invoice tab's date range on a button and starts the controller's range picker when
 * pressed. The button never sets its own text from the picker's result: a new range changes the
 * controller's properties, and their notifiers call render().
 */
#include "sales/ui/sales_date_range_button.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/property_watch.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "sales/sales_history_controller.h"

namespace zavod {

using namespace Qt::StringLiterals;

SalesDateRangeButton::SalesDateRangeButton(SalesHistoryController& controller, QWidget* parent)
    : AppButton(QString(), AppButtonVariant::secondary, parent)
    , m_controller(&controller)
{
    setGlyph(IconGlyph::calendar);
    setOnPressed([this] { pick(); });
    // The notifiers work only while m_watches holds them. They report later changes, so the first
    // text needs the direct render() below.
    m_watches = onAnyChange(
        {&controller.invoiceTab.rangeStart, &controller.invoiceTab.rangeEnd}, [this] { render(); });
    render();
}

void SalesDateRangeButton::pick()
{
    if (m_controller) {
        runDetached(u"SalesHistoryController.pickDateRange"_s, m_controller->pickDateRange());
    }
}

void SalesDateRangeButton::render()
{
    if (!m_controller) {
        return;
    }
    const std::optional<QDateTime> start = m_controller->invoiceTab.rangeStart.value();
    // Both ends must be set; with just one, the button still shows the "any date" text.
    const std::optional<QDateTime> end = m_controller->invoiceTab.rangeEnd.value();
    // Isolated, so that the two dates keep their order inside right-to-left text.
    setText(start && end ? ltrIsolate(formatDate(*start) + u" \u2013 "_s + formatDate(*end))
                         : trKey(u"salesHistory.anyDate"_s));
    updateGeometry();
}

} // namespace zavod
