#pragma once

#include "core/ui/pill_label.h"

#include <QString>

namespace zavod {

// A small rounded label with a movement type's name in bold, coloured by the way the movement
// moves stock: green for goods coming in, red for goods going out, the primary colour for a
// transfer, muted for adjustments and unknown types.
class MovementTypeChip : public PillLabel {
    Q_OBJECT
public:
    using Colors = PillColors;

    explicit MovementTypeChip(const QString& type, QWidget* parent = nullptr);

    // The colours of `type` in the active theme.
    static Colors colorsFor(const QString& type);

    Colors colors() const { return colorsFor(m_type); }

protected:
    PillColors pillColors() const override { return colors(); }

private:
    QString m_type;
};

} // namespace zavod
