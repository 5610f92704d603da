#pragma once

#include <QString>
#include <QWidget>

namespace zavod {

// Stands in for a screen that this version does not have yet: names it and says so.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(QString titleKey, QString path, QWidget* parent = nullptr);
};

} // namespace zavod
