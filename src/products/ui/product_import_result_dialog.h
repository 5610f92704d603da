#pragma once

#include "core/ui/app_dialog.h"
#include "products/product_import.h"

#include <QList>
#include <QPointer>

class QLabel;
class QScrollArea;

namespace zavod {

class AppButton;

// The outcome of a spreadsheet import: the created, updated and skipped counts, a note when
// variant rows were passed over, and the rows that were not imported with their errors.
class ProductImportResultDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 480;
    static constexpr int kListMaximumHeight = 280;

    ProductImportResultDialog(
        const ProductImportResult& result, const QList<ProductImportRow>& invalidRows, QWidget* parent);

    // Opens the dialog over `parent` without waiting for it; it deletes itself once closed.
    static QPointer<ProductImportResultDialog> open(
        const ProductImportResult& result, const QList<ProductImportRow>& invalidRows, QWidget* parent);

    // The number shown in each chip: created, updated, skipped.
    QList<QLabel*> countLabels() const { return m_counts; }
    // Null when no variant row was skipped.
    QLabel* variantsNote() const { return m_variantsNote; }
    // Null without invalid rows.
    QScrollArea* invalidList() const { return m_list; }
    AppButton* closeButton() const { return m_close; }

private:
    QList<QLabel*> m_counts;
    QLabel* m_variantsNote = nullptr;
    QScrollArea* m_list = nullptr;
    AppButton* m_close = nullptr;
};

} // namespace zavod
