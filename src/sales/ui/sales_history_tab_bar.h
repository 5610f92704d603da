#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

class QAbstractButton;

namespace zavod {

class SalesHistoryController;
class SegmentedChoice;

// The switch between the invoices and the returns, with exactly the open tab selected.
class SalesHistoryTabBar : public QWidget {
    Q_OBJECT
public:
    explicit SalesHistoryTabBar(SalesHistoryController& controller, QWidget* parent = nullptr);

    QAbstractButton* invoicesSegment() const;
    QAbstractButton* returnsSegment() const;

private:
    void render();

    QPointer<SalesHistoryController> m_controller;
    SegmentedChoice* m_choice;
    QPropertyNotifier m_watch;
};

} // namespace zavod
