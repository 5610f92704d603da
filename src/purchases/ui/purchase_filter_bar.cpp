/*
 * Shows the controller's filters as widgets and passes the user's choices back to it. A choice
 * starts a controller coroutine; when the filter properties change, notifiers redraw the widgets
 * that depend on them, so the controller's properties stay the source of what is shown. The
 * controller is held through a guarded pointer that handlers and render methods test before use.
 * m_rendering marks the time in which the code itself changes a box.
 */
#include "purchases/ui/purchase_filter_bar.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/property_watch.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/flow_layout.h"
#include "purchases/purchases_controller.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// A caption and its control, kept on one line when the bar wraps.
QWidget* labelled(const QString& caption, QWidget* control)
{
    // The caption and control share one parent widget, so the flow layout moves them as a single
    // item.
    auto* pair = new QWidget;
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* label = new QLabel(caption);
    label->setBuddy(control);
    row->addWidget(label);
    row->addWidget(control);
    control->setAccessibleName(caption);
    return pair;
}

} // namespace

PurchaseDateRangeButton::PurchaseDateRangeButton(PurchasesController& controller, QWidget* parent)
    : AppButton(trKey(u"purchases.dateRange"_s), AppButtonVariant::secondary, parent)
    , m_controller(&controller)
{
    setGlyph(IconGlyph::calendar);
    setOnPressed([this] {
        if (m_controller) {
            runDetached(u"PurchasesController.pickDateRange"_s, m_controller->pickDateRange());
        }
    });
    m_watches = onAnyChange({&controller.fromDate, &controller.toDate}, [this] { render(); });
    render();
}

void PurchaseDateRangeButton::render()
{
    if (!m_controller) {
        return;
    }
    // The range is shown only when both ends are set; with just one of them the button keeps its
    // general caption.
    const std::optional<QDateTime> from = m_controller->fromDate.value();
    const std::optional<QDateTime> to = m_controller->toDate.value();
    // Isolated, so that the two dates keep their order inside right-to-left text.
    setText(from && to ? ltrIsolate(formatDate(*from) + u" \u2013 "_s + formatDate(*to))
                       : trKey(u"purchases.dateRange"_s));
    // The new text may be wider or narrower, so the layout is told to ask for the size again.
    updateGeometry();
}

PurchaseFilterBar::PurchaseFilterBar(PurchasesController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_supplier = new QComboBox;
    m_supplier->setFixedWidth(kSupplierWidth);
    m_status = new QComboBox;
    m_status->setFixedWidth(kStatusWidth);
    // The empty string stands for no filter. The handler below turns it into nullopt, and the
    // other entries carry the status passed to the controller.
    m_status->addItem(trKey(u"purchases.allStatuses"_s), QString());
    m_status->addItem(trKey(u"purchases.statusReceived"_s), u"received"_s);
    m_status->addItem(trKey(u"purchases.statusCancelled"_s), u"cancelled"_s);
    m_range = new PurchaseDateRangeButton(controller);
    m_clear = new AppButton(trKey(u"purchases.clearFilters"_s), AppButtonVariant::text);
    m_clear->setGlyph(IconGlyph::filterOff);
    m_clear->setOnPressed([this] {
        if (m_controller) {
            runDetached(u"PurchasesController.clearFilters"_s, m_controller->clearFilters());
        }
    });

    auto* flow = new FlowLayout(this, 12, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(labelled(trKey(u"purchases.filterSupplier"_s), m_supplier));
    flow->addWidget(labelled(trKey(u"purchases.filterStatus"_s), m_status));
    flow->addWidget(m_range);
    flow->addWidget(m_clear);

    // activated is emitted for a choice by the user, not for setCurrentIndex(), so redrawing the
    // box does not send the filter back to the controller.
    connect(m_supplier, &QComboBox::activated, this, [this](int index) {
        if (!m_controller || m_rendering) {
            return;
        }
        const QString id = m_supplier->itemData(index).toString();
        runDetached(u"PurchasesController.setSupplierFilter"_s,
            m_controller->setSupplierFilter(id.isEmpty() ? std::nullopt : std::optional(id)));
    });
    connect(m_status, &QComboBox::activated, this, [this](int index) {
        if (!m_controller || m_rendering) {
            return;
        }
        const QString status = m_status->itemData(index).toString();
        runDetached(u"PurchasesController.setStatusFilter"_s,
            m_controller->setStatusFilter(status.isEmpty() ? std::nullopt : std::optional(status)));
    });
    m_watches
        = onAnyChange({&controller.suppliers, &controller.supplierFilter}, [this] { renderSuppliers(); });
    m_watches.push_back(controller.statusFilter.addNotifier([this] { renderStatus(); }));
    // The notifiers are moved out of the temporary vector into m_watches. Any left behind would be
    // destroyed with it after the loop and stop watching.
    for (QPropertyNotifier& watch :
        onAnyChange({&controller.supplierFilter, &controller.statusFilter, &controller.fromDate,
                        &controller.toDate, &controller.search},
            [this] { renderClear(); })) {
        m_watches.push_back(std::move(watch));
    }
    renderSuppliers();
    renderStatus();
    renderClear();
}

void PurchaseFilterBar::renderSuppliers()
{
    if (!m_controller) {
        return;
    }
    m_rendering = true;
    m_supplier->clear();
    m_supplier->addItem(trKey(u"purchases.allSuppliers"_s), QString());
    for (const Supplier& supplier : m_controller->suppliers.value()) {
        m_supplier->addItem(supplier.name, supplier.id);
    }
    const std::optional<QString> filter = m_controller->supplierFilter.value();
    // Index 0 is the entry for all suppliers. findData() gives -1 for an id missing from the list,
    // which leaves the box with no selection instead of claiming that all suppliers are shown.
    const int index = filter ? m_supplier->findData(*filter) : 0;
    // A supplier no longer offered still filters until another choice is made.
    m_supplier->setCurrentIndex(index);
    m_rendering = false;
}

void PurchaseFilterBar::renderStatus()
{
    if (!m_controller) {
        return;
    }
    m_rendering = true;
    const std::optional<QString> status = m_controller->statusFilter.value();
    // Without a filter this is entry 0. A status that is not in the box gives -1, which is raised
    // to 0 too.
    m_status->setCurrentIndex(std::max(0, status ? m_status->findData(*status) : 0));
    m_rendering = false;
}

void PurchaseFilterBar::renderClear()
{
    if (m_controller) {
        m_clear->setVisible(m_controller->hasActiveFilters());
    }
}

} // namespace zavod
