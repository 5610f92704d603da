#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace zavod {

// The frame of every signed-in screen: the side navigation along the start edge, and beside it
// the header (title, the screen's own actions, the signed-in user's chip), a divider and the
// screen's body. Keys that no focused control takes go to the barcode scanner detector.
class MainLayout : public QWidget {
    Q_OBJECT
public:
    // `title` is already translated; the layout takes ownership of `body` and `actions`.
    MainLayout(QString title, QWidget* body, QList<QWidget*> actions = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QWidget* body() const { return m_body; }

private:
    QLabel* m_title = nullptr;
    QWidget* m_body = nullptr;
};

} // namespace zavod
