#pragma once

#include "core/ui/pill_label.h"

#include <QString>

namespace zavod {

// A stock count's status as a small rounded label: amber while in progress, green once completed,
// the neutral surface colours when cancelled. An unknown stored value shows itself, neutral.
class StockCountStatusChip : public PillLabel {
    Q_OBJECT
public:
    using Colors = PillColors;

    explicit StockCountStatusChip(const QString& status, QWidget* parent = nullptr);

    // The label and the colours of `status` in the active theme.
    static QString labelFor(const QString& status);
    static Colors colorsFor(const QString& status);

    Colors colors() const { return colorsFor(m_status); }

protected:
    PillColors pillColors() const override { return colors(); }

private:
    QString m_status;
};

} // namespace zavod
