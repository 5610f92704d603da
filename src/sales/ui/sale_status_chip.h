#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace zavod {

// The status of a stored sale as a small tinted label: green completed, orange partly returned,
// red returned, neutral voided (and anything unknown).
class SaleStatusChip : public QWidget {
    Q_OBJECT
public:
    explicit SaleStatusChip(const QString& status, QWidget* parent = nullptr);

    QString status() const { return m_status; }
    QString label() const;
    QColor fillColor() const;
    QColor textColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The chip at the start of a table cell, vertically centred.
    static QWidget* cell(const QString& status);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QFont labelFont();

    QString m_status;
};

} // namespace zavod
