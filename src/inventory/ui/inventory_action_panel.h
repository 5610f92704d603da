#pragma once

#include "core/ui/icons.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

class QVBoxLayout;

namespace zavod {

class InventoryController;
class InventoryPermissionBanner;

// The frame of a stock action form: a card at most 640 px wide, centred in a scrolling area, with
// the tab's icon in a tinted square, the title and the description; then, for a user who may not
// change stock, the permission banner; then the form's content.
class InventoryActionPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaximumCardWidth = 640;

    // `title` and `description` are already translated.
    InventoryActionPanel(InventoryController& controller, IconGlyph glyph, const QString& title,
        const QString& description, QWidget* parent = nullptr);

    // Where the form puts its content.
    QVBoxLayout* content() const { return m_content; }
    InventoryPermissionBanner* banner() const { return m_banner; }

private:
    QPointer<InventoryController> m_controller;
    InventoryPermissionBanner* m_banner;
    QVBoxLayout* m_content;
    QPropertyNotifier m_permissionWatch;
};

} // namespace zavod
