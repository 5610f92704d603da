#pragma once

#include "core/debouncer.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QProperty>

#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;

namespace zavod {

class AppButton;
class LoadingOverlay;
class OrderTypeChip;
class SaleStatusChip;
class SalesHistoryController;

// The sale open on the sales history screen, at the end side of the list: its number and chips,
// who sold it when and to whom, its lines with what was returned of them, the totals, payments
// and newest returns, and the reprint, return and void actions. Hidden while no sale is open.
// Everything shown is the controller's; it reads nothing itself.
class SaleDetailPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 420;

    explicit SaleDetailPanel(SalesHistoryController& controller, QWidget* parent = nullptr);

    // The parts as last drawn; null when not drawn.
    QLabel* invoiceLabel() const { return m_invoice; }
    SaleStatusChip* statusChip() const { return m_statusChip; }
    OrderTypeChip* orderTypeChip() const { return m_orderChip; }
    QToolButton* closeButton() const { return m_close; }
    LoadingOverlay* overlay() const { return m_overlay; }
    QScrollArea* scrollArea() const { return m_scroll; }
    AppButton* reprintButton() const { return m_reprint; }
    AppButton* returnButton() const { return m_return; }
    AppButton* voidButton() const { return m_void; }
    // The value beside a detail label or a totals label, by the label's translation key.
    QLabel* detailValue(const QString& key) const { return m_details.value(key); }
    QLabel* totalValue(const QString& key) const { return m_totals.value(key); }
    // One widget per line, payment and return, in the order shown.
    const QList<QWidget*>& itemRows() const { return m_itemRows; }
    const QList<QWidget*>& paymentRows() const { return m_paymentRows; }
    const QList<QWidget*>& returnRows() const { return m_returnRows; }

private:
    void scheduleRender();
    void render();
    void renderHeader();
    QWidget* detailsBlock();
    QWidget* itemsSection();
    QWidget* totalsBlock();
    QWidget* paymentsSection();
    QWidget* returnsSection();
    QWidget* actionBar();
    void clearParts();

    QPointer<SalesHistoryController> m_controller;
    LoadingOverlay* m_overlay;
    QLabel* m_invoice;
    QWidget* m_chips;
    QToolButton* m_close;
    QScrollArea* m_scroll;
    QWidget* m_actionsHolder;
    QString m_shownSaleId;
    SaleStatusChip* m_statusChip = nullptr;
    OrderTypeChip* m_orderChip = nullptr;
    AppButton* m_reprint = nullptr;
    AppButton* m_return = nullptr;
    AppButton* m_void = nullptr;
    QHash<QString, QLabel*> m_details;
    QHash<QString, QLabel*> m_totals;
    QList<QWidget*> m_itemRows;
    QList<QWidget*> m_paymentRows;
    QList<QWidget*> m_returnRows;
    std::vector<QPropertyNotifier> m_watches;
    // Opening a sale changes the record, its lines, payments and returns one after another:
    // they are drawn once for all.
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
