#pragma once

#include "purchases/purchase_draft.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zavod {

class AutoDirectionText;
class PurchaseFormState;
class PurchaseLineNumberField;

// The lines of the purchase form: a heading and one row per line, or the hint to add lines when
// there are none. Rows belong to their line, not to a position: the fields of a row keep what
// was typed while other lines come and go, and the quantity field is made again, showing the new
// quantity, when the line's revision changes.
class PurchaseLinesTable : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseLinesTable(PurchaseFormState* state, QWidget* parent = nullptr);
    ~PurchaseLinesTable() override;
    PurchaseLinesTable(const PurchaseLinesTable&) = delete;
    PurchaseLinesTable& operator=(const PurchaseLinesTable&) = delete;

    // Brings the rows in line with the state.
    void render();

    bool showsHint() const;
    QStringList rowKeys() const;
    PurchaseLineNumberField* qtyField(const QString& lineKey) const;
    PurchaseLineNumberField* costField(const QString& lineKey) const;
    QString nameText(const QString& lineKey) const;
    QString barcodeText(const QString& lineKey) const;
    QString lineTotalText(const QString& lineKey) const;
    QToolButton* removeButton(const QString& lineKey) const;

private:
    struct Row;
    Row* makeRow(const PurchaseLineDraft& line);
    void renewQtyField(Row& row, const PurchaseLineDraft& line, int revision);

    PurchaseFormState* m_state;
    QStackedWidget* m_stack;
    QVBoxLayout* m_rows;
    QHash<QString, Row*> m_byKey;
    QStringList m_order;
};

} // namespace zavod
