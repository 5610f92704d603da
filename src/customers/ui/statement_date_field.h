#pragma once

#include <QDateTime>
#include <QFrame>

class QLabel;

namespace zavod {

class GlyphView;

// An outlined field of the statement dialog: its label, the formatted date and a calendar icon at
// its end. A press asks for a new date (`pressed`); disabled, it takes no presses.
class StatementDateField : public QFrame {
    Q_OBJECT
public:
    explicit StatementDateField(const QString& label, QWidget* parent = nullptr);

    void setDate(const QDateTime& date);
    QString dateText() const;
    QString labelText() const;

Q_SIGNALS:
    void pressed();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label;
    QLabel* m_date;
    GlyphView* m_icon;
};

} // namespace zavod
