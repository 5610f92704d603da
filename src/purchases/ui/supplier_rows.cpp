/*
 * Builds the rows for a supplier's account entries and purchases from one record each, read once
 * in the constructor. Small helpers make the labels and layouts, so both rows share one shape: an
 * icon, a stretching column of descriptive text, and a column of figures at the end. Text of
 * unknown direction and figures are wrapped in direction isolates, so that they keep their own
 * order inside right-to-left text.
 */
#include "purchases/ui/supplier_rows.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The label has no parent until a layout that belongs to a widget takes it in, so a caller has to
// add it to one.
QLabel* label(const QString& text, int size, QFont::Weight weight = QFont::Normal)
{
    auto* shown = new QLabel(text);
    shown->setFont(activeTheme().font(size, weight));
    // At the reading start of the screen whatever the text's own direction: a Latin name or a
    // date in an Arabic panel stays beside its icon.
    shown->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter
        | (QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    return shown;
}

QLabel* mutedLabel(const QString& text, int size = 12)
{
    QLabel* shown = label(text, size);
    setStyleRole(shown, u"muted"_s);
    return shown;
}

// This replaces the label's whole style sheet, and `name()` gives the colour as #rrggbb without
// its alpha.
void paint(QLabel* shown, const QColor& colour)
{
    shown->setStyleSheet(u"color: %1;"_s.arg(colour.name()));
}

// A text that may be long: cut at the row's end with an ellipsis, whole in its tool tip.
QLabel* elided(QLabel* shown)
{
    // With the Ignored policy the layout may give the label less width than its text asks for, so
    // a long name does not push the figures out of the row. The tool tip copies the text as it is
    // now; a later `setText` would leave it behind.
    shown->setMinimumWidth(0);
    shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    shown->setToolTip(shown->text());
    return shown;
}

// The column has no parent here: the caller nests it with `addLayout`, which takes ownership.
QVBoxLayout* stack(int spacing = 1)
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// Giving `row` to the constructor installs the layout on that widget, so this may be called once
// for a row.
QHBoxLayout* rowLayout(QWidget* row)
{
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 6, 4, 6);
    line->setSpacing(10);
    return line;
}

} // namespace

// Types are compared exactly, including case; a type that matches none of the three is shown
// untranslated instead of leaving the title blank.
QString supplierEntryTypeLabel(const QString& type)
{
    if (type == u"purchase_credit"_s) {
        return trKey(u"suppliers.txPurchaseOnCredit"_s);
    }
    if (type == u"payment"_s) {
        return trKey(u"suppliers.txPayment"_s);
    }
    if (type == u"adjustment"_s) {
        return trKey(u"suppliers.txAdjustment"_s);
    }
    return type;
}

SupplierActivityRow::SupplierActivityRow(const SupplierTransaction& entry, QWidget* parent)
    : QWidget(parent)
    , m_raises(entry.amount >= 0)
{
    const QColor colour = m_raises ? activeTheme().scheme.error : kSupplierLoweringGreen;
    QHBoxLayout* line = rowLayout(this);
    // The colour is captured by value because the glyph keeps the function after this constructor
    // has returned. It ignores the theme it is handed, so the icon keeps the same colour as the
    // amount.
    line->addWidget(new GlyphView(m_raises ? IconGlyph::shoppingBag : IconGlyph::wallet, 20,
                        [colour](const AppTheme&) { return colour; }),
        0, Qt::AlignTop);

    QVBoxLayout* start = stack();
    m_title = elided(label(supplierEntryTypeLabel(entry.type), 13, QFont::Medium));
    QString subtitle = ltrIsolate(formatDateTime(entry.createdAt));
    // Missing notes and notes of blanks alone both end up empty here, and the subtitle is then
    // just the time, without the separating dot.
    const QString notes = entry.notes.value_or(QString()).trimmed();
    if (!notes.isEmpty()) {
        // Notes may be in any language: the isolate takes its direction from their first strong
        // character and keeps them from reordering the time before them.
        subtitle += u" \u00B7 "_s + firstStrongIsolate(notes);
    }
    m_subtitle = mutedLabel(subtitle);
    m_subtitle->setWordWrap(true);
    m_subtitle->setToolTip(subtitle);
    // At most two lines: the rest of a long note is in the tool tip.
    m_subtitle->setMaximumHeight(m_subtitle->fontMetrics().lineSpacing() * 2 + 2);
    m_subtitle->setMinimumWidth(0);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    start->addWidget(m_title);
    start->addWidget(m_subtitle);
    line->addLayout(start, 1);

    QVBoxLayout* end = stack();
    // The sign is written separately, so `formatMoney` gets the amount without it. An amount of
    // -2500 gives a "-" before the text for 2500, in green; 0 counts as raising and gets a "+".
    const qint64 magnitude = entry.amount < 0 ? -entry.amount : entry.amount;
    m_amount = label(ltrIsolate((m_raises ? u"+"_s : u"-"_s) + formatMoney(magnitude)), 13, QFont::Bold);
    paint(m_amount, colour);
    // Replaces the absolute alignment set by `label`, so the figures line up at the row's end in
    // either reading direction.
    m_amount->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    m_balance = mutedLabel(
        trKey(u"suppliers.balanceShort"_s, {{u"amount"_s, ltrIsolate(formatMoney(entry.balanceAfter))}}));
    m_balance->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    end->addWidget(m_amount);
    end->addWidget(m_balance);
    line->addLayout(end);
}

SupplierPurchaseRow::SupplierPurchaseRow(const Purchase& purchase, QWidget* parent)
    : QWidget(parent)
    , m_cancelled(purchase.status == u"cancelled"_s)
{
    const AppTheme& theme = activeTheme();
    QHBoxLayout* line = rowLayout(this);
    // A local copy lets the glyph's function work without `this`. Unlike the activity row's icon,
    // this one takes its colour from the theme passed to it.
    const bool cancelled = m_cancelled;
    line->addWidget(
        new GlyphView(cancelled ? IconGlyph::block : IconGlyph::shoppingBag, 20,
            [cancelled](const AppTheme& t) { return cancelled ? t.scheme.outline : t.scheme.primary; }),
        0, Qt::AlignTop);

    QVBoxLayout* start = stack();
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    m_number = label(ltrIsolate(purchase.purchaseNo), 13, QFont::DemiBold);
    // The struck font starts from the label's own font, so size and weight stay. The mark is only
    // created here; it is added after the number below to keep the reading order.
    if (m_cancelled) {
        QFont struck = m_number->font();
        struck.setStrikeOut(true);
        m_number->setFont(struck);
        setStyleRole(m_number, u"muted"_s);
        m_cancelledMark = label(trKey(u"suppliers.purchaseCancelled"_s), 11, QFont::Medium);
        paint(m_cancelledMark, theme.scheme.error);
    }
    heading->addWidget(m_number);
    if (m_cancelledMark) {
        heading->addWidget(m_cancelledMark);
    }
    heading->addStretch(1);
    QString subtitle = ltrIsolate(formatDateTime(purchase.receivedAt));
    const QString reference = purchase.invoiceRef.value_or(QString()).trimmed();
    if (!reference.isEmpty()) {
        subtitle
            += u" \u00B7 "_s + trKey(u"suppliers.pdfRefLabel"_s, {{u"ref"_s, firstStrongIsolate(reference)}});
    }
    m_subtitle = elided(mutedLabel(subtitle));
    start->addLayout(heading);
    start->addWidget(m_subtitle);
    line->addLayout(start, 1);

    QVBoxLayout* end = stack();
    m_total = label(ltrIsolate(formatMoney(purchase.total)), 13, QFont::Bold);
    m_total->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    // A total of 10000 with 4000 paid leaves 6000, shown as unpaid in the error colour. With 12000
    // paid the result is -2000, which takes the paid label just as 0 does. A cancelled purchase
    // shows no unpaid amount, whatever the figures say.
    const qint64 open = purchase.total - purchase.paidAmount;
    if (open <= 0 || m_cancelled) {
        m_paid = mutedLabel(trKey(u"suppliers.paid"_s));
    } else {
        m_paid
            = label(trKey(u"suppliers.unpaidAmount"_s, {{u"amount"_s, ltrIsolate(formatMoney(open))}}), 12);
        paint(m_paid, theme.scheme.error);
    }
    m_paid->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    end->addWidget(m_total);
    end->addWidget(m_paid);
    line->addLayout(end);
}

} // namespace zavod
