#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QKeyEvent;

namespace zavod {

class PageHeader;
class ScannerInputService;
class SideNavigation;

// The frame of every signed-in screen: the side navigation along the start edge, and beside it
// the header (title, the screen's own actions, the signed-in user's chip), a divider and the
// screen's body. Keys that no focused control takes go to the barcode scanner detector; the
// page takes the focus itself when it opens, so that no field of the body grabs it.
class MainLayout : public QWidget {
    Q_OBJECT
public:
    // `title` is already translated; the layout takes ownership of `body` and `actions`.
    MainLayout(QString title, QWidget* body, QList<QWidget*> actions = {}, QWidget* parent = nullptr);
    // Fills `page` edge to edge with a frame whose body is `content` on the page background.
    static MainLayout* framePage(
        QWidget* page, const QString& title, QWidget* content, QList<QWidget*> actions = {});

    void setTitle(const QString& title);
    QString title() const;
    QWidget* body() const { return m_body; }
    PageHeader* header() const { return m_header; }
    SideNavigation* navigation() const { return m_navigation; }

protected:
    void showEvent(QShowEvent* event) override;
    // A narrow window folds the navigation to its icon rail.
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Offers a key that reached the page to the detector; accepts it when the detector keeps it.
    void offerToScanner(QKeyEvent* event);

    SideNavigation* m_navigation = nullptr;
    PageHeader* m_header = nullptr;
    QWidget* m_body = nullptr;
    QPointer<ScannerInputService> m_scanner;
    bool m_focusTaken = false;
};

} // namespace zavod
