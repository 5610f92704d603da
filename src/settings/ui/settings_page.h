#pragma once

#include "settings/settings_rules.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace zavod {

class EmptyStateView;
class LoadingOverlay;
class SettingsController;

// One entry of the section list: icon, title and a one-line subtitle; the open section's entry
// is tinted with a bold title.
class SettingsSectionTab : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsSectionTab(SettingsSection section, QWidget* parent = nullptr);

    SettingsSection section() const { return m_section; }
    QString subtitle() const { return m_subtitle; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SettingsSection m_section;
    QString m_subtitle;
    bool m_hovered = false;
};

// The settings screen. Those who may change settings get the section list and the open
// section; everybody else gets the restricted card. Which is shown is decided when the page is
// built; the page holds no state of its own, so it can be built again at any time.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(SettingsController& controller, QWidget* parent = nullptr);

    // Null for a user without the settings permission.
    LoadingOverlay* overlay() const { return m_overlay; }
    const QList<SettingsSectionTab*>& tabs() const { return m_tabs; }
    // The open section's content; null for the restricted card.
    QWidget* sectionContent() const { return m_content; }
    // Null for a user with the settings permission.
    EmptyStateView* restrictedCard() const { return m_restricted; }

private:
    QWidget* buildSections();
    void showSection();

    QPointer<SettingsController> m_controller;
    LoadingOverlay* m_overlay = nullptr;
    EmptyStateView* m_restricted = nullptr;
    QList<SettingsSectionTab*> m_tabs;
    QWidget* m_holder = nullptr;
    QPointer<QWidget> m_content;
};

} // namespace zavod
