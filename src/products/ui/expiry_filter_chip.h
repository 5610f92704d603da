#pragma once

#include "products/expiry.h"

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace zavod {

// One expiry chip of the catalogue's toolbar: a coloured icon, the text and, when it has a count
// other than 0, " (count)". Checked while the controller's filter is its filter.
class ExpiryFilterChip : public QAbstractButton {
    Q_OBJECT
public:
    ExpiryFilterChip(ExpiryFilter filter, const QString& text, QWidget* parent = nullptr);

    ExpiryFilter filter() const { return m_filter; }
    // None shows no count; 0 shows none either.
    void setCount(std::optional<int> count);
    void setIconColor(const QColor& color);
    // The text with its count as drawn.
    QString shownText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ExpiryFilter m_filter;
    QString m_label;
    std::optional<int> m_count;
    QColor m_iconColor;
};

} // namespace zavod
