#pragma once

#include "products/addon_group.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QProgressBar;

namespace zavod {

class AppButton;
class AttachedAddonGroupRow;
class FormHintNote;
class FormSectionCard;
class ProductAddonLinks;

// The add-on groups section of the product form: the groups attached to the product in order,
// each movable and removable, a menu of the groups that can still be attached, and "New group".
// Draws the product form's links whenever they change and writes nothing itself.
class ProductAddonsSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMenuEntryWidth = 320;

    // `onNewGroup` opens the group form and attaches the group it creates.
    ProductAddonsSection(
        ProductAddonLinks* links, std::function<void()> onNewGroup, QWidget* parent = nullptr);

    // While the form loads the groups only a progress bar shows.
    void setLoading(bool loading);
    // Without the permission to manage products every control is disabled.
    void setEditable(bool editable);

    FormSectionCard* card() const { return m_card; }
    AppButton* addButton() const { return m_add; }
    AppButton* newGroupButton() const { return m_newGroup; }
    QMenu* attachMenu() const { return m_menu; }
    // The ids the attach menu offers, in order.
    QStringList menuGroupIds() const;
    // The attached rows, in order.
    const QList<AttachedAddonGroupRow*>& rows() const { return m_rows; }
    // "No add-on groups attached" or "No add-on groups yet"; empty while groups are attached.
    QString emptyText() const;
    bool showsProgress() const;
    bool showsLoadFailed() const;

    // Opens the menu under the add button, or closes it when it is open.
    void toggleMenu();

private:
    void render();

    QPointer<ProductAddonLinks> m_links;
    std::function<void()> m_onNewGroup;
    bool m_loading = false;
    bool m_editable = true;
    FormSectionCard* m_card;
    QProgressBar* m_progress = nullptr;
    FormHintNote* m_failed = nullptr;
    QLabel* m_empty = nullptr;
    AppButton* m_add = nullptr;
    AppButton* m_newGroup = nullptr;
    QMenu* m_menu;
    QList<AttachedAddonGroupRow*> m_rows;
    QStringList m_menuIds;
};

} // namespace zavod
