#pragma once

#include <QScrollArea>

namespace zavod {

// A vertically scrolling body with the theme's scroll bar; it starts at the top and keeps its
// own scroll position for as long as it lives.
class ScrollPanel : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollPanel(QWidget* content = nullptr, QWidget* parent = nullptr);
};

} // namespace zavod
