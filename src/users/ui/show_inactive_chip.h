#pragma once

#include <QAbstractButton>

namespace zavod {

// The selectable "Show inactive" chip of the users list: outlined while off, tinted with a check
// mark while on.
class ShowInactiveChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit ShowInactiveChip(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zavod
