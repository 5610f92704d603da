#pragma once

#include <QAbstractButton>

namespace zavod {

// A selectable filter of a list ("Show inactive"): outlined with a plus while off, tinted with a
// check mark while on. Checkable; `toggled` says when it changes.
class FilterChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit FilterChip(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zavod
