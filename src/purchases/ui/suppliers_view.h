#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

namespace zavod {

class AppButton;
class FilterChip;
class SupplierDetailPanel;
class SuppliersController;
class SuppliersListPanel;

// The suppliers screen: the owed-only chip and, for those who manage suppliers, "Add supplier"
// in the header; the table and, once a supplier is picked, its detail panel beside it.
class SuppliersView : public QWidget {
    Q_OBJECT
public:
    explicit SuppliersView(SuppliersController& controller, QWidget* parent = nullptr);

    FilterChip* owedOnlyChip() const { return m_owedOnly; }
    AppButton* addButton() const { return m_add; }
    SuppliersListPanel* listPanel() const { return m_list; }
    SupplierDetailPanel* detailPanel() const { return m_detail; }

private:
    QPointer<SuppliersController> m_controller;
    FilterChip* m_owedOnly;
    AppButton* m_add;
    SuppliersListPanel* m_list;
    SupplierDetailPanel* m_detail;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
