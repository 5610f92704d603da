#pragma once

#include "core/ui/app_dialog.h"
#include "pos/customer_picker_state.h"

#include <QList>
#include <QPointer>
#include <QProperty>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace zavod {

class AppButton;
class PosController;
class SearchField;
class TooltipIconButton;

// Picks the sale's customer: a search by the start of the name or phone over the active
// customers, each row with its debt and remaining credit, and a walk-in choice without an
// account. Opens listing the first 20 by name. The close button and a click outside close it
// without a result.
class SaleCustomerPickerDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 480;
    static constexpr int kMaxHeight = 560;

    SaleCustomerPickerDialog(PosController& controller, QWidget* parent);
    ~SaleCustomerPickerDialog() override;

    // The choice the dialog closed with; none when it closed without one.
    const std::optional<CustomerPickResult>& result() const { return m_result; }
    const CustomerPickerState& state() const { return *m_state; }

    // The controls, for tests and screenshots.
    SearchField* searchField() const { return m_search; }
    AppButton* walkInButton() const { return m_walkIn; }
    TooltipIconButton* closeButton() const { return m_close; }
    int rowCount() const { return int(m_rows.size()); }
    // The row to tap.
    QWidget* rowWidget(int row) const { return m_rows.at(row).frame; }
    QString rowTitle(int row) const;
    QString rowSubtitle(int row) const;
    // Empty when the row shows no credit.
    QString rowCredit(int row) const;
    QString messageText() const;
    bool showsProgress() const;

    // A tap on a row (none: the walk-in button).
    void choose(std::optional<Customer> customer);
    // The row that Enter chooses, moved with the arrow keys from the search field; the first
    // row when results arrive, none without results.
    std::optional<int> currentRow() const { return m_current; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QWidget* frame = nullptr;
        QLabel* title = nullptr;
        QLabel* subtitle = nullptr;
        QLabel* credit = nullptr;
    };

    QWidget* buildHeader();
    QWidget* buildRow(const Customer& customer);
    void refresh();
    void setCurrentRow(std::optional<int> row);

    std::unique_ptr<CustomerPickerState> m_state;
    SearchField* m_search = nullptr;
    AppButton* m_walkIn = nullptr;
    TooltipIconButton* m_close = nullptr;
    QStackedWidget* m_results = nullptr;
    QWidget* m_listHost = nullptr;
    QVBoxLayout* m_list = nullptr;
    QLabel* m_message = nullptr;
    QList<Row> m_rows;
    std::optional<int> m_current;
    std::optional<CustomerPickResult> m_result;
    QPropertyNotifier m_resultsWatch;
    QPropertyNotifier m_loadingWatch;
    QPropertyNotifier m_queryWatch;
};

// Shows the picker with the scanner paused and makes its choice the sale's customer; closing it
// without a choice changes nothing.
QCoro::Task<> pickCustomerForSale(PosController& controller, QWidget* parent = nullptr);

} // namespace zavod
