#pragma once

#include <QFrame>
#include <QPointer>
#include <QPropertyNotifier>
#include <QTimer>

#include <vector>

class QBoxLayout;
class QLabel;

namespace zavod {

class DashboardExpiry;
class ExpiryEmptyState;
class ExpirySection;
class ExpiryWindowSelector;
class GlyphView;

// The dashboard's expiry card: a header with the window chip, then the expired and the expiring
// lists (side by side from 720 px wide, one above the other below that), or the all-good note.
// Shows whatever the expiry values hold and is rebuilt when any of them changes.
class DashboardExpiryCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kSideBySideWidth = 720;

    explicit DashboardExpiryCard(DashboardExpiry& expiry, QWidget* parent = nullptr);
    ~DashboardExpiryCard() override;

    ExpirySection* expiredSection() const { return m_expired; }
    ExpirySection* soonSection() const { return m_soon; }
    ExpiryEmptyState* emptyState() const { return m_empty; }
    ExpiryWindowSelector* windowSelector() const { return m_selector; }
    bool sectionsSideBySide() const;
    QString subtitle() const;
    // The header icon's colour role: the status it is drawn for, none when nothing is shown.
    GlyphView* headerIcon() const { return m_icon; }

    // Rebuilds now what a change scheduled.
    void rebuild();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRebuild();
    void arrangeSections();

    QPointer<DashboardExpiry> m_expiry;
    GlyphView* m_icon = nullptr;
    QLabel* m_subtitle = nullptr;
    QBoxLayout* m_headerRow = nullptr;
    QWidget* m_body = nullptr;
    QBoxLayout* m_sections = nullptr;
    ExpirySection* m_expired = nullptr;
    ExpirySection* m_soon = nullptr;
    ExpiryEmptyState* m_empty = nullptr;
    ExpiryWindowSelector* m_selector = nullptr;
    QTimer m_rebuild;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
