#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

class QLabel;

namespace zavod {

// The strip above the waiters list that tells how phones reach the till: the phone server's
// addresses, or how to turn the local network on.
class WaiterConnectInfoBar : public QFrame {
    Q_OBJECT
public:
    explicit WaiterConnectInfoBar(QWidget* parent = nullptr);

    // "address:port" texts; none shows how to turn the local network on.
    void setAddresses(const QStringList& addressTexts);
    QString text() const;

private:
    QLabel* m_text;
};

} // namespace zavod
