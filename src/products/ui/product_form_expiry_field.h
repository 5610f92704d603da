#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace zavod {

class ProductFormState;

// The expiry day of the product form: a read-only text that opens the date picker when tapped
// (as its calendar button does), a button that clears the day, and a line under it with the
// day's status against the warning window (orange when soon, the error colour when expired).
class ProductFormExpiryField : public QWidget {
    Q_OBJECT
public:
    ProductFormExpiryField(ProductFormState& state, int windowDays, QWidget* parent = nullptr);

    QLineEdit* dateEdit() const { return m_date; }
    QToolButton* pickButton() const { return m_pick; }
    QToolButton* clearButton() const { return m_clear; }
    QLabel* helpLine() const { return m_help; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pick();
    void render();

    QPointer<ProductFormState> m_state;
    int m_windowDays;
    QLineEdit* m_date;
    QToolButton* m_pick;
    QToolButton* m_clear;
    QLabel* m_help;
    QPropertyNotifier m_dayWatch;
};

} // namespace zavod
