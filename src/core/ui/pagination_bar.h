#pragma once

#include "core/page_summary.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace zavod {

// "Showing 101–120 of 120" at the start, first, previous, "Page 3 of 3", next and last at the
// end. The page size is the caller's; the bar keeps no state beyond what it was last given.
class PaginationBar : public QWidget {
    Q_OBJECT
public:
    explicit PaginationBar(QWidget* parent = nullptr);

    void setState(int total, int page, int pageSize);
    // Only the range and the previous and next arrows, for short pickers.
    void setCompact(bool compact);

    QString showingText() const;
    QString pageText() const;
    QToolButton* firstButton() const { return m_first; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QToolButton* lastButton() const { return m_last; }

Q_SIGNALS:
    // The user asked for another page (1-based).
    void pageRequested(int page);

protected:
    void changeEvent(QEvent* event) override;

private:
    QToolButton* makeButton();
    void render();
    void refreshIcons();

    int m_total = 0;
    int m_page = 1;
    int m_pageSize = 50;
    QLabel* m_showing;
    QLabel* m_pageLabel;
    QToolButton* m_first;
    QToolButton* m_previous;
    QToolButton* m_next;
    QToolButton* m_last;
};

} // namespace zavod
