#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QMenu;

namespace zavod {

class GlyphView;

// The warning-window chip of the expiry card: "Warn 30 days ahead". Enabled, it opens a menu of
// the usual windows and a custom entry, and saves the one chosen; disabled, it only shows the
// window.
class ExpiryWindowSelector : public QWidget {
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<bool>(int days)>;

    ExpiryWindowSelector(int days, bool enabled, Save save, QWidget* parent = nullptr);

    int days() const { return m_days; }
    bool isChoosable() const { return m_enabled; }
    QString text() const;
    // The menu as it opens now: one checkable entry per usual window, a divider and the custom
    // entry, each carrying its days (the custom one -1). Owned by the caller.
    QMenu* buildMenu(QWidget* parent);
    // What choosing an entry does: the custom entry asks for the days, any other saves its value.
    void onSelected(int value);
    // Asks for the days in the custom dialog and saves them; a dismissal does nothing.
    QCoro::Task<> pickCustomDays();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openMenu();

    int m_days;
    bool m_enabled;
    Save m_save;
    QLabel* m_label;
    QPointer<QMenu> m_menu;
};

} // namespace zavod
