#pragma once

#include "core/icon_glyph.h"

#include <QWidget>

class QLabel;

namespace zavod {

// One fact of the customer in the history dialog's header (the address, the notes): an icon and
// the text, wrapping.
class HistoryInfoLine : public QWidget {
    Q_OBJECT
public:
    HistoryInfoLine(IconGlyph glyph, const QString& text, QWidget* parent = nullptr);

    QString text() const;

private:
    QLabel* m_text;
};

} // namespace zavod
