#pragma once

#include "core/ui/pill_label.h"
#include "purchases/supplier.h"

#include <QPointer>
#include <QWidget>

namespace zavod {

class SuppliersController;
class TooltipIconButton;

// The active or inactive badge of one supplier.
class SupplierStatusChip : public PillLabel {
    Q_OBJECT
public:
    static inline const QColor kActiveText{0x2E, 0x7D, 0x32};
    static inline const QColor kActiveFill{0xE8, 0xF5, 0xE9};

    explicit SupplierStatusChip(bool active, QWidget* parent = nullptr);

    bool isActiveChip() const { return m_active; }

protected:
    PillColors pillColors() const override;

private:
    bool m_active;
};

// The buttons at the end of one supplier's row: pay, edit and deactivate for those who manage
// suppliers, open for everyone else. Each acts on the supplier as the row shows it.
class SupplierRowActions : public QWidget {
    Q_OBJECT
public:
    SupplierRowActions(
        SuppliersController* controller, Supplier supplier, bool mayManage, QWidget* parent = nullptr);

    // Null where the user may not manage suppliers, or may.
    TooltipIconButton* payButton() const { return m_pay; }
    TooltipIconButton* editButton() const { return m_edit; }
    TooltipIconButton* deactivateButton() const { return m_deactivate; }
    TooltipIconButton* openButton() const { return m_open; }

private:
    QPointer<SuppliersController> m_controller;
    Supplier m_supplier;
    TooltipIconButton* m_pay = nullptr;
    TooltipIconButton* m_edit = nullptr;
    TooltipIconButton* m_deactivate = nullptr;
    TooltipIconButton* m_open = nullptr;
};

} // namespace zavod
