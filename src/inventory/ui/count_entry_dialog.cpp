/*
 * Asks for the counted quantity of one audit line and returns it as an optional number. The
 * constructor shows the line's name and expected quantity and fills in a count it already has.
 * save() parses the text and accepts the dialog only when that yields a number, which
 * showCountEntryDialog() then reads from the accepted dialog.
 */
#include "inventory/ui/count_entry_dialog.h"

#include "core/formatting.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/theme.h"
#include "inventory/inventory_text.h"
#include "inventory/ui/quantity_field.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

CountEntryDialog::CountEntryDialog(const InventoryAuditItem& line, QWidget* parent)
    : AppDialog(parent)
{
    const AppTheme& theme = activeTheme();
    const QString titleText = trKey(u"inventory.audit.countDialogTitle"_s, {{u"name"_s, line.displayName()}});
    setWindowTitle(titleText);
    m_title = new QLabel(titleText);
    m_title->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    m_title->setWordWrap(true);
    m_title->setFixedWidth(kContentWidth);
    m_expected
        = new QLabel(trKey(u"inventory.audit.expectedLabel"_s, {{u"qty"_s, plainQtyText(line.expectedQty)}}));
    m_expected->setFont(theme.font(12));
    setStyleRole(m_expected, u"muted"_s);
    m_quantity = new QuantityField(trKey(u"inventory.audit.countedQuantity"_s), true);
    m_quantity->setFixedWidth(kContentWidth);
    // The test is for presence, not for value, so an earlier count of 0 is filled in as well.
    if (line.countedQty) {
        m_quantity->setText(plainQtyText(*line.countedQty));
    }

    content()->addWidget(m_title);
    content()->addSpacing(6);
    content()->addWidget(m_expected);
    content()->addSpacing(16);
    content()->addWidget(m_quantity);

    const Buttons buttons = addButtons(
        trKey(u"inventory.audit.cancel"_s), trKey(u"inventory.audit.save"_s), AppButtonVariant::primary, 24);
    m_cancel = buttons.cancel;
    m_save = buttons.confirm;
    // The press goes to save() and not straight to accept(), as the text must first read as a
    // number.
    m_save->setOnPressed([this] { save(); });
}

QString CountEntryDialog::title() const
{
    return m_title->text();
}

void CountEntryDialog::save()
{
    const std::optional<double> counted = parseQuantity(m_quantity->text());
    // Text that does not parse leaves the dialog open and m_counted unchanged.
    if (!counted) {
        return;
    }
    // Set before accept(), since the number is read once the dialog has closed.
    m_counted = counted;
    accept();
}

void CountEntryDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter in the quantity saves the line, as the save button does (QDialog would press its
    // own default button instead).
    if (clickOnEnter(*m_save, event)) {
        return;
    }
    // A key not taken above goes on to the base class, which would otherwise never see it.
    AppDialog::keyPressEvent(event);
}

// `line` is taken by value, so the coroutine's frame holds its own copy and does not depend on the
// caller's.
QCoro::Task<std::optional<double>> showCountEntryDialog(QWidget* parent, InventoryAuditItem line)
{
    QPointer<CountEntryDialog> dialog = new CountEntryDialog(line, parent);
    // The lambda turns the closing code into the result: an accept gives the stored number, any
    // other code gives none.
    co_return co_await runDialog(dialog, [](CountEntryDialog& shown, int code) {
        return code == QDialog::Accepted ? shown.counted() : std::nullopt;
    });
}

} // namespace zavod
