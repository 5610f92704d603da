#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace zavod {

// What the expiry card shows when nothing has expired or expires within the window.
class ExpiryEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit ExpiryEmptyState(const QString& windowLabel, QWidget* parent = nullptr);

    // The text as shown, without its emphasis.
    QString text() const { return m_plain; }

private:
    QLabel* m_text;
    QString m_plain;
};

} // namespace zavod
