#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;

namespace zavod {

class AppButton;

// The quantity cell of a return line: minus, a small number field and plus. Every change goes to
// `onChanged`, which keeps the value within the line's bounds and gives back the quantity kept.
// While typing, the text stays as typed; after a button, Return or leaving the field it shows the
// kept quantity again.
class ReturnQtyStepper : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<double(double)>;

    static constexpr int kFieldWidth = 56;

    ReturnQtyStepper(double qty, double remaining, OnChanged onChanged, QWidget* parent = nullptr);

    double qty() const { return m_qty; }
    QLineEdit* field() const { return m_field; }
    AppButton* minusButton() const { return m_minus; }
    AppButton* plusButton() const { return m_plus; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(double delta);
    void change(double value);
    void showQty();
    void updateButtons();

    double m_qty;
    double m_remaining;
    OnChanged m_onChanged;
    AppButton* m_minus;
    QLineEdit* m_field;
    AppButton* m_plus;
};

} // namespace zavod
