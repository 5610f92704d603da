#pragma once

#include "sales/sale.h"
#include "sales/sale_item.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace zavod {

class GlyphView;
class OrderTypeChip;

// One sale of the purchase history: its order type, invoice number and total, when it was made
// and its status; a press unfolds its lines (or a progress ring while they are not read yet) and
// folds them again.
class CustomerSaleRow : public QWidget {
    Q_OBJECT
public:
    CustomerSaleRow(
        const Sale& sale, bool unfolded, std::optional<QList<SaleItem>> items, QWidget* parent = nullptr);

    const Sale& sale() const { return m_sale; }
    bool isUnfolded() const { return m_unfolded; }
    OrderTypeChip* chip() const { return m_chip; }
    QString subtitle() const;
    // What each shown line says at its end ("1.5 × 2.00"), and its title and add-ons.
    QStringList lineQuantities() const;
    QStringList lineTitles() const;
    QStringList lineAddons() const;
    bool showsProgress() const { return m_progress != nullptr; }

    // Folds or unfolds, as a press does.
    void toggle();

Q_SIGNALS:
    // The row was unfolded (true) or folded.
    void toggled(bool unfolded);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void renderBody();

    Sale m_sale;
    bool m_unfolded;
    std::optional<QList<SaleItem>> m_items;
    OrderTypeChip* m_chip = nullptr;
    GlyphView* m_chevron;
    QLabel* m_subtitle;
    QWidget* m_body;
    QVBoxLayout* m_bodyColumn;
    QWidget* m_progress = nullptr;
    QList<QLabel*> m_lineTitles;
    QList<QLabel*> m_lineAddons;
    QList<QLabel*> m_lineQuantities;
};

} // namespace zavod
