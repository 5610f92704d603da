#pragma once

#include "printing/line_addon.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace zavod {

// The add-ons chosen on a sold line, after a small icon, in one muted wrapping text.
class SaleAddonsLine : public QWidget {
    Q_OBJECT
public:
    explicit SaleAddonsLine(const QList<LineAddon>& addons, QWidget* parent = nullptr);

    QString text() const;

private:
    QLabel* m_text;
};

} // namespace zavod
