#pragma once

#include "core/ui/app_dialog.h"

#include <QList>
#include <QString>

#include <functional>

namespace zavod {

class AppButton;

// Sums up, once per sign-in, what has expired and what expires within the window, with "later"
// and, for those who manage products, the ways to the filtered products screen. A view action
// closes the dialog before it runs.
class ExpiryAlertDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 420;

    struct Content {
        int expiredCount = 0;
        int expiringCount = 0;
        int windowDays = 0;
        std::function<void()> viewExpired; // none: no such button
        std::function<void()> viewSoon;
    };

    ExpiryAlertDialog(Content summary, QWidget* parent);

    // The summary lines, in order.
    QStringList lines() const { return m_lines; }
    AppButton* laterButton() const { return m_later; }
    // Null when not shown.
    AppButton* viewSoonButton() const { return m_viewSoon; }
    AppButton* viewExpiredButton() const { return m_viewExpired; }

private:
    AppButton* actionButton(const QString& label, AppButtonVariant variant, std::function<void()> action);

    QStringList m_lines;
    AppButton* m_later = nullptr;
    AppButton* m_viewSoon = nullptr;
    AppButton* m_viewExpired = nullptr;
};

} // namespace zavod
