#pragma once

#include "core/ui/app_dialog.h"
#include "products/label_print_line.h"
#include "products/label_print_state.h"
#include "products/product.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace zavod {

class AppButton;
class FilterChip;
class ProductsController;

// Picks products and variants of the products page for barcode labels, with their copies and
// texts, and prints them on the receipt printer or as an A4 sheet through the print dialog. It
// loads the variants of the page's products with variants itself, one product after another.
// Nothing it chose is kept after it closes; it stays open after printing. Deletes itself when
// closed.
class BarcodeLabelsDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 620;
    static constexpr int kContentHeight = 460;
    static constexpr int kVariantIndent = 28;

    // The controls of one row of the list.
    struct RowControls {
        QWidget* row = nullptr;
        QCheckBox* check = nullptr;
        AppButton* fewer = nullptr; // null for a row that cannot be printed
        QLabel* count = nullptr;
        AppButton* more = nullptr;
    };

    BarcodeLabelsDialog(
        ProductsController* controller, QList<Product> products, QString storeName, QWidget* parent);

    const LabelPrintState& state() const { return m_state; }
    bool isBusy() const { return m_busy->value(); }
    // True once every product's variants have been asked for.
    bool variantsLoaded() const { return m_variantsLoaded; }
    QString summaryText() const;
    // The controls of the row with this entry key; all null when there is no such row.
    RowControls rowControls(const QString& key) const { return m_rows.value(key); }
    QList<QString> rowKeys() const { return m_rowKeys; }
    QLabel* emptyText() const { return m_empty; }
    AppButton* selectAllButton() const { return m_selectAll; }
    AppButton* clearButton() const { return m_clear; }
    FilterChip* nameChip() const { return m_nameChip; }
    FilterChip* priceChip() const { return m_priceChip; }
    AppButton* closeButton() const { return m_close; }
    AppButton* printSheetButton() const { return m_printSheet; }
    AppButton* printToPrinterButton() const { return m_printToPrinter; }

private:
    QCoro::Task<> loadVariants();
    // The chosen lines, or nothing while a print runs or after telling that nothing is chosen.
    std::optional<QList<LabelPrintLine>> linesToPrint() const;
    QCoro::Task<> printToPrinter();
    QCoro::Task<> printSheet();
    LabelText labelText() const;
    void buildRows();
    QWidget* buildRow(const LabelPrintItem& item);
    void refresh();
    void renderBusy();

    QPointer<ProductsController> m_controller;
    QString m_storeName;
    LabelPrintState m_state;
    // Shared with a print under way, which may end after the dialog is gone.
    std::shared_ptr<QProperty<bool>> m_busy;
    bool m_variantsLoaded = false;
    QLabel* m_summary;
    QLabel* m_empty = nullptr;
    QVBoxLayout* m_list = nullptr;
    QWidget* m_listHolder = nullptr;
    QHash<QString, RowControls> m_rows;
    QList<QString> m_rowKeys;
    AppButton* m_selectAll;
    AppButton* m_clear;
    FilterChip* m_nameChip;
    FilterChip* m_priceChip;
    AppButton* m_close;
    AppButton* m_printSheet;
    AppButton* m_printToPrinter;
    QPropertyNotifier m_busyWatch;
};

// Opens the label dialog over `parent`'s window for the products the page shows now and returns
// at once.
void showBarcodeLabelsDialog(ProductsController* controller, QWidget* parent);

} // namespace zavod
