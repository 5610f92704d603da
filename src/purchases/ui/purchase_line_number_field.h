#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace zavod {

// The compact quantity or cost input of a purchase line. It takes its text once, when it is
// made, and afterwards only reports what the user types: the line may keep another value while
// the field shows what was typed. Only characters matching `allowed` (one character's pattern)
// get in; a suffix (the unit) may follow the input.
class PurchaseLineNumberField : public QWidget {
    Q_OBJECT
public:
    PurchaseLineNumberField(const QString& initialText, const QString& allowed, const QString& suffix = {},
        QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QString text() const;
    QString suffix() const;

Q_SIGNALS:
    void edited(const QString& text);

private:
    QLineEdit* m_edit;
    QLabel* m_suffix = nullptr;
};

} // namespace zavod
