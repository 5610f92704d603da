#pragma once

#include "core/ui/app_button.h"

#include <QPointer>
#include <QProperty>

#include <vector>

namespace zavod {

class SalesHistoryController;

// The date range of both lists: shows the range set ("Any date" without one) and opens the range
// picker.
class SalesDateRangeButton : public AppButton {
    Q_OBJECT
public:
    explicit SalesDateRangeButton(SalesHistoryController& controller, QWidget* parent = nullptr);

    // Asks for a range; a picked one filters both lists, a cancelled picker changes nothing.
    void pick();

private:
    void render();

    QPointer<SalesHistoryController> m_controller;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
