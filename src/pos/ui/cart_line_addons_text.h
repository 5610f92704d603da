#pragma once

#include "printing/line_addon.h"

#include <QList>
#include <QWidget>

namespace zavod {

class AutoDirectionText;

// The add-ons of one cart line as one muted text after a small plus, at most three lines.
class CartLineAddonsText : public QWidget {
    Q_OBJECT
public:
    explicit CartLineAddonsText(const QList<LineAddon>& addons, QWidget* parent = nullptr);

    // Each add-on's name, with "+price" after it unless it is free, joined by "  ·  ".
    static QString textOf(const QList<LineAddon>& addons);
    QString text() const;

private:
    AutoDirectionText* m_text;
};

} // namespace zavod
