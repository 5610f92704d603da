#pragma once

#include "core/debouncer.h"
#include "purchases/supplier.h"

#include <QFrame>
#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QLabel;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace zavod {

class AppButton;
class PaginationBar;
class SuppliersController;

// The top of the detail panel for one supplier: name and close button, a line each for the
// phone, e-mail, address and notes it has, the balance owed, and the actions: pay and edit for
// those who manage suppliers, the statement for everyone.
class SupplierDetailHeader : public QWidget {
    Q_OBJECT
public:
    SupplierDetailHeader(
        SuppliersController* controller, const Supplier& supplier, bool mayManage, QWidget* parent = nullptr);

    QLabel* nameLabel() const { return m_name; }
    QToolButton* closeButton() const { return m_close; }
    // The contact lines shown, in their order (phone, e-mail, address, notes as present).
    const QList<QLabel*>& contactLines() const { return m_contacts; }
    QLabel* balanceValue() const { return m_balance; }
    // Null where the user may not manage suppliers.
    AppButton* payButton() const { return m_pay; }
    AppButton* editButton() const { return m_edit; }
    AppButton* statementButton() const { return m_statement; }

private:
    QPointer<SuppliersController> m_controller;
    Supplier m_supplier;
    QLabel* m_name;
    QToolButton* m_close;
    QList<QLabel*> m_contacts;
    QLabel* m_balance;
    AppButton* m_pay = nullptr;
    AppButton* m_edit = nullptr;
    AppButton* m_statement;
};

// A tab of the detail panel: one page of rows with its pager, or a message when there are none.
class SupplierDetailList : public QWidget {
    Q_OBJECT
public:
    int rowCount() const { return m_rows; }
    // Null while the message is shown.
    PaginationBar* pagination() const { return m_pages; }
    QLabel* emptyLabel() const { return m_empty; }
    QWidget* rowAt(int index) const;

protected:
    explicit SupplierDetailList(QWidget* parent);
    // Shows `rows` (dropping the rows shown before) under a pager over `total` at `page`, or the
    // message of `emptyKey` when there are none and nothing is loading.
    void showRows(const QList<QWidget*>& rows, int total, int page, bool loading, const QString& emptyKey);

Q_SIGNALS:
    void pageRequested(int page);

private:
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    PaginationBar* m_pages = nullptr;
    QLabel* m_empty = nullptr;
    QList<QWidget*> m_rowWidgets;
    int m_rows = 0;
};

// The selected supplier's account entries, newest first, 25 a page.
class SupplierStatementTab : public SupplierDetailList {
    Q_OBJECT
public:
    explicit SupplierStatementTab(SuppliersController& controller, QWidget* parent = nullptr);

private:
    void render();

    QPointer<SuppliersController> m_controller;
    std::vector<QPropertyNotifier> m_watches;
    Debouncer m_render{std::chrono::milliseconds(0)};
};

// The selected supplier's purchases, cancelled ones included, newest first, 25 a page.
class SupplierPurchasesTab : public SupplierDetailList {
    Q_OBJECT
public:
    explicit SupplierPurchasesTab(SuppliersController& controller, QWidget* parent = nullptr);

private:
    void render();

    QPointer<SuppliersController> m_controller;
    std::vector<QPropertyNotifier> m_watches;
    Debouncer m_render{std::chrono::milliseconds(0)};
};

// The selected supplier beside the list, 460 wide: its header, then the account activity and
// purchases tabs. Hidden, taking no room, while no supplier is selected; opened anew, it starts on
// the account activity.
class SupplierDetailPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 460;

    explicit SupplierDetailPanel(SuppliersController& controller, QWidget* parent = nullptr);

    // Null while no supplier is selected.
    SupplierDetailHeader* header() const { return m_header; }
    QTabWidget* tabs() const { return m_tabs; }
    SupplierStatementTab* statementTab() const { return m_statementTab; }
    SupplierPurchasesTab* purchasesTab() const { return m_purchasesTab; }

private:
    void scheduleRender();
    void render();

    QPointer<SuppliersController> m_controller;
    QVBoxLayout* m_column;
    SupplierDetailHeader* m_header = nullptr;
    QTabWidget* m_tabs;
    SupplierStatementTab* m_statementTab;
    SupplierPurchasesTab* m_purchasesTab;
    bool m_wasOpen = false;
    std::vector<QPropertyNotifier> m_watches;
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
