#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace zavod {

// A titled card of the dashboard: the title above a muted subtitle at the start of the header,
// an optional control at its end, and below them the body filling the rest.
class DashboardCard : public QFrame {
    Q_OBJECT
public:
    DashboardCard(const QString& title, const QString& subtitle, QWidget* body = nullptr,
        QWidget* trailing = nullptr, QWidget* parent = nullptr);

    void setSubtitle(const QString& subtitle);
    QString title() const;
    QString subtitle() const;
    // Replaces the body (the old one is deleted).
    void setBody(QWidget* body);
    QWidget* body() const { return m_body; }
    QWidget* trailing() const { return m_trailing; }

private:
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_body = nullptr;
    QWidget* m_trailing;
    QVBoxLayout* m_column;
};

} // namespace zavod
