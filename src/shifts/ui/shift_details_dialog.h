#pragma once

#include "core/ui/app_dialog.h"
#include "shifts/shift.h"
#include "shifts/shift_summary.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zavod {

class AppButton;
class ScrollPanel;
class ShiftsController;

// One shift of the history in detail: its times and operator, its sales, payments and drawer,
// the variance and notes of a closed shift, and the X report (open) or Z reprint (closed). Loads
// the summary once when made; a click outside closes it.
class ShiftDetailsDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 480;

    ShiftDetailsDialog(QPointer<ShiftsController> controller, Shift shift, QWidget* parent);
    ~ShiftDetailsDialog() override;

    // Opens the dialog over `parent` and ends when it has closed.
    static QCoro::Task<> show(QPointer<ShiftsController> controller, Shift shift, QWidget* parent);

    bool isLoading() const { return m_loading; }
    bool isPrinting() const { return m_printing; }
    const std::optional<ShiftSummary>& summary() const { return m_summary; }
    QString titleText() const;
    AppButton* printButton() const { return m_print; }
    AppButton* closeButton() const { return m_close; }
    // The headings of the sections shown, in order.
    QStringList sectionTitles() const;
    // The value shown beside `label` in the section headed `section`; none when there is no such row.
    std::optional<QString> rowValue(const QString& section, const QString& label) const;
    // The value label of that row, for its colour and weight.
    QLabel* rowValueLabel(const QString& section, const QString& label) const;
    // The text shown instead of the sections when the summary could not be read; empty otherwise.
    QString failureText() const;

    // Prints the report this dialog offers; the button shows its loading state meanwhile.
    QCoro::Task<> print();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> load();
    void render();
    QWidget* section(const QString& titleKey, const QList<std::pair<QString, QLabel*>>& rows);
    bool isClosed() const { return m_shift.status == ShiftStatus::closed; }

    struct ShownRow {
        QString section;
        QString label;
        QLabel* value;
    };

    QPointer<ShiftsController> m_controller;
    Shift m_shift;
    std::optional<ShiftSummary> m_summary;
    bool m_loading = true;
    bool m_printing = false;
    QLabel* m_title;
    QStackedWidget* m_body;
    QLabel* m_failure;
    QWidget* m_sections;
    ScrollPanel* m_scroll;
    QVBoxLayout* m_sectionColumn;
    AppButton* m_print;
    AppButton* m_close;
    QStringList m_sectionTitles;
    QList<ShownRow> m_rows;
};

} // namespace zavod
