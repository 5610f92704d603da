#pragma once

#include "reports_screen/report_range.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QPropertyNotifier>
#include <QToolButton>
#include <QWidget>

#include <vector>

class QMenu;
class QStackedWidget;

namespace zavod {

class LoadingOverlay;
class ProgressRing;
class ReportTabPage;
class ReportsController;

// One entry of the tab strip: icon and label across the strip, tinted when current.
class ReportTabButton : public QAbstractButton {
    Q_OBJECT
public:
    ReportTabButton(ReportTab tab, QWidget* parent = nullptr);
    ReportTab tab() const { return m_tab; }
    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ReportTab m_tab;
    bool m_current = false;
};

// The six tabs in a 176 px column at the start side; pressing one selects it.
class ReportTabBar : public QWidget {
    Q_OBJECT
public:
    explicit ReportTabBar(ReportsController& controller, QWidget* parent = nullptr);
    ReportTabButton* button(ReportTab tab) const;

private:
    void refresh();

    QPointer<ReportsController> m_controller;
    QList<ReportTabButton*> m_buttons;
    QPropertyNotifier m_watch;
};

// The range chip: calendar icon, the range text and a drop-down arrow; its menu offers the eight
// presets with a check mark in front of the current one.
class ReportRangeBar : public QToolButton {
    Q_OBJECT
public:
    explicit ReportRangeBar(ReportsController& controller, QWidget* parent = nullptr);
    ~ReportRangeBar() override;
    // The menu as it opens now (built afresh from the controller).
    QMenu* presetMenu();
    // What choosing `preset` in the menu does.
    void choose(ReportRangePreset preset);

private:
    void refresh();
    void openPresetMenu();

    QPointer<ReportsController> m_controller;
    QMenu* m_menu;
    std::vector<QPropertyNotifier> m_watches;
};

// The export menu button: PDF, spreadsheet, print. While an export runs it is disabled and shows
// a progress ring in place of its icon.
class ReportExportButton : public QToolButton {
    Q_OBJECT
public:
    explicit ReportExportButton(ReportsController& controller, QWidget* parent = nullptr);
    ~ReportExportButton() override;
    QMenu* exportMenu() const { return m_menu; }
    ProgressRing* ring() const { return m_ring; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QPointer<ReportsController> m_controller;
    QMenu* m_menu;
    ProgressRing* m_ring;
    QPropertyNotifier m_watch;
};

// The "/reports" page: the range chip and the export menu in the header, the tab strip at the
// start side and the open tab's page under the busy overlay. All six pages stay built, so each
// keeps its scroll position while another is shown.
class ReportsView : public QWidget {
    Q_OBJECT
public:
    explicit ReportsView(ReportsController& controller, QWidget* parent = nullptr);
    ~ReportsView() override;

    ReportTabBar* tabBar() const { return m_tabBar; }
    ReportRangeBar* rangeBar() const { return m_range; }
    ReportExportButton* exportButton() const { return m_export; }
    LoadingOverlay* overlay() const { return m_overlay; }
    QStackedWidget* pages() const { return m_pages; }
    ReportTabPage* page(ReportTab tab) const;

private:
    QPointer<ReportsController> m_controller;
    ReportTabBar* m_tabBar;
    ReportRangeBar* m_range;
    ReportExportButton* m_export;
    QStackedWidget* m_pages;
    LoadingOverlay* m_overlay;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
