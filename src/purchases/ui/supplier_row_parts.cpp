/*
 * Builds the widgets that the suppliers table places in a row's status and actions cells. Both
 * take their data at construction and keep it, so a changed supplier needs a new widget. The
 * buttons hold the controller through a QPointer, test it at each press and hand the work to
 * `runDetached`.
 */
#include "purchases/ui/supplier_row_parts.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/theme.h"
#include "core/ui/tooltip_icon_button.h"
#include "purchases/suppliers_controller.h"
#include "purchases/ui/supplier_dialogs.h"

#include <QHBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

SupplierStatusChip::SupplierStatusChip(bool active, QWidget* parent)
    : PillLabel(trKey(active ? u"suppliers.statusActive"_s : u"suppliers.statusInactive"_s), parent)
    , m_active(active)
{
}

PillColors SupplierStatusChip::pillColors() const
{
    // The active colours are the same in every theme; the inactive ones are read from the current
    // theme at each call.
    if (m_active) {
        return {kActiveText, kActiveFill};
    }
    const ColorScheme& scheme = activeTheme().scheme;
    return {scheme.onSurfaceVariant, scheme.surfaceContainerHigh};
}

SupplierRowActions::SupplierRowActions(
    SuppliersController* controller, Supplier supplier, bool mayManage, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_supplier(std::move(supplier))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // Here the row ends early: only `m_open` is made, and the other three pointers stay null, so
    // users of the getters must test them.
    if (!mayManage) {
        m_open = new TooltipIconButton(IconGlyph::eye, trKey(u"suppliers.actionOpen"_s));
        m_open->setAction([this] {
            if (m_controller) {
                runDetached(
                    u"SuppliersController.selectSupplier"_s, m_controller->selectSupplier(m_supplier));
            }
        });
        row->addWidget(m_open);
        row->addStretch(1);
        return;
    }
    // At a balance of 0 or below, the pay button keeps its place but gets another tool tip and no
    // action.
    const bool owed = m_supplier.balance > 0;
    m_pay = new TooltipIconButton(
        IconGlyph::wallet, trKey(owed ? u"suppliers.actionPaySupplier"_s : u"suppliers.actionNothingOwed"_s));
    if (owed) {
        // `window()` is asked at the press: during construction the row may not be in the table
        // yet and would name itself as the window.
        m_pay->setAction([this] {
            if (m_controller) {
                runDetached(
                    u"openSupplierPayment"_s, openSupplierPayment(m_controller, m_supplier, window()));
            }
        });
    }
    m_edit = new TooltipIconButton(IconGlyph::edit, trKey(u"suppliers.actionEdit"_s));
    m_edit->setAction([this] {
        if (m_controller) {
            runDetached(u"openSupplierForm"_s, openSupplierForm(m_controller, m_supplier, window()));
        }
    });
    m_deactivate = new TooltipIconButton(IconGlyph::block, trKey(u"suppliers.actionDeactivate"_s));
    m_deactivate->setColor(activeTheme().scheme.error);
    m_deactivate->setAction([this] {
        if (m_controller) {
            runDetached(u"confirmDeactivateSupplier"_s, confirmDeactivateSupplier(m_controller, m_supplier));
        }
    });
    row->addWidget(m_pay);
    row->addWidget(m_edit);
    row->addWidget(m_deactivate);
    row->addStretch(1);
}

} // namespace zavod
