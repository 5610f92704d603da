/*
 * Draws one line with an icon, the customer's name and the balance, coloured by whether the
 * customer owes. The customer is read only during construction, so a changed balance needs a new
 * banner.
 */
#include "customers/ui/customer_balance_banner.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "customer_accounts/customer.h"
#include "customers/customer_labels.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zavod {

using namespace Qt::StringLiterals;

CustomerBalanceBanner::CustomerBalanceBanner(const Customer& customer, QWidget* parent)
    : QFrame(parent)
{
    const AppTheme& theme = activeTheme();
    const bool owes = creditFiguresOf(customer).owes;
    setObjectName(u"balanceBanner"_s);
    // The selector names this object because QLabel is itself a QFrame: a bare QFrame rule would
    // also give the labels inside the background and rounded corners.
    setStyleSheet(u"QFrame#balanceBanner { background: %1; border-radius: 8px; }"_s.arg(
        theme.scheme.surfaceContainerHigh.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* icon = new GlyphView(owes ? IconGlyph::warning : IconGlyph::wallet, 20,
        [owes](const AppTheme& t) { return owes ? t.scheme.error : t.scheme.primary; });
    // The isolate keeps a name in the other writing direction from moving the dot and the balance
    // around it.
    auto* name = new QLabel(firstStrongIsolate(customer.name) + u" \u00B7 "_s);
    name->setFont(theme.font(14));
    m_balance = new QLabel(trKey(
        u"customers.balanceHeader"_s, {{u"amount"_s, ltrIsolate(formatMoney(customer.creditBalance))}}));
    m_balance->setFont(theme.font(14, QFont::DemiBold));
    if (owes) {
        m_balance->setStyleSheet(u"color: %1;"_s.arg(theme.scheme.error.name()));
    }
    row->addWidget(icon);
    row->addWidget(name);
    row->addWidget(m_balance);
    row->addStretch(1);
}

} // namespace zavod
