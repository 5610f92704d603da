#pragma once

#include "purchases/purchase_product_search.h"

#include <QWidget>

#include <vector>

class QFrame;
class QVBoxLayout;

namespace zavod {

class ProgressRing;
class SearchField;

// The search at the top of the purchase form: a field for a name or a barcode with the results
// in a box under it, searched on every change. A tapped row, or Enter (the first result of the
// answer for the text as typed), hands its item to the form, empties the field and gives it the
// focus back for the next scan. Enter never reaches the form, whose Enter records the purchase.
class PurchaseProductPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kResultsMaxHeight = 220;

    PurchaseProductPicker(
        PurchaseProductSearch::Search search, PurchaseProductSearch::Pick pick, QWidget* parent = nullptr);

    PurchaseProductSearch& search() const { return *m_search; }
    SearchField* field() const { return m_field; }
    bool showsResults() const;
    bool showsProgress() const;
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    QWidget* row(int index) const { return m_rows.at(static_cast<size_t>(index)); }
    // The title and the line under it of a result row.
    QString rowTitle(int index) const;
    QString rowSubtitle(int index) const;
    // Whether the row's item is added at once (else a variant is still to be chosen).
    bool rowAddsAtOnce(int index) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();

    PurchaseProductSearch* m_search;
    SearchField* m_field;
    ProgressRing* m_progress;
    QFrame* m_box;
    QVBoxLayout* m_list;
    std::vector<QWidget*> m_rows;
};

} // namespace zavod
