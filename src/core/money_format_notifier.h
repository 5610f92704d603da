#pragma once

#include <QObject>

namespace zavod {

// Says that the process-wide money format took other values, so that whatever shows amounts can
// write them again. One object for the program; `changed` reaches receivers on their own thread.
class MoneyFormatNotifier : public QObject {
    Q_OBJECT
public:
    static MoneyFormatNotifier& instance();

Q_SIGNALS:
    void changed();

private:
    MoneyFormatNotifier() = default;
};

} // namespace zavod
