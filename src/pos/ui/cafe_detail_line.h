#pragma once

#include "core/ui/icons.h"

#include <QString>
#include <QWidget>

namespace zavod {

class AutoDirectionText;

// One line of the café header's delivery details: a small icon and the text, both in the muted
// text colour, the text cut with an ellipsis after `maxLines` lines.
class CafeDetailLine : public QWidget {
    Q_OBJECT
public:
    CafeDetailLine(IconGlyph glyph, const QString& text, int maxLines, QWidget* parent = nullptr);
    AutoDirectionText* label() const { return m_label; }

private:
    AutoDirectionText* m_label;
};

} // namespace zavod
