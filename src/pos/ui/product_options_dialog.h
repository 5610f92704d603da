#pragma once

#include "core/ui/app_dialog.h"
#include "pos/options_selection.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QToolButton;

namespace zavod {

class AppButton;

// The choice of a product's variant, add-ons and quantity before it goes into the cart. Shows
// `OptionsSelection` and forwards the cashier's taps and keys to it; Enter adds, Escape, the close
// button and a click outside close it without a result. Modal over its window.
class ProductOptionsDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 600;
    static constexpr int kMinHeight = 320;
    static constexpr int kMaxHeight = 780;
    // Groups with more add-ons than this lay their tiles out in two columns when wide enough.
    static constexpr int kOneColumnAddons = 4;
    static constexpr int kTwoColumnWidth = 440;

    ProductOptionsDialog(ProductOptionsRequest request, QWidget* parent);
    ~ProductOptionsDialog() override;

    const OptionsSelection& selection() const { return m_selection; }
    // The choice the dialog was accepted with; none before and after a dismissal.
    const std::optional<ProductOptionsResult>& result() const { return m_result; }

    // The controls, for tests and screenshots.
    QList<QAbstractButton*> valueChips(int option) const;
    QAbstractButton* addonTile(const QString& groupId, const QString& addonId) const;
    QString groupMessage(const QString& groupId) const;
    QString statusText() const;
    // Whether the group's tiles are laid out in two columns.
    bool hasTwoColumns(const QString& groupId) const;
    AppButton* addButton() const { return m_add; }
    QToolButton* closeButton() const { return m_close; }
    QToolButton* minusButton() const { return m_minus; }
    QToolButton* plusButton() const { return m_plus; }
    QString totalText() const;
    QString unitLineText() const;
    QString plainQtyText() const;

    // The add button's action: accepts with the choice, or keeps the dialog open and shows what
    // is missing.
    void add();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct ChipRef {
        int option;
        QString value;
        QAbstractButton* button;
    };
    struct TileRef {
        AddonGroup group;
        Addon addon;
        QAbstractButton* button;
    };
    struct GroupRef {
        AddonGroup group;
        QLabel* message;
        bool twoColumns;
    };

    QWidget* buildHeader();
    QWidget* buildBody(int width);
    QWidget* buildFooter();
    // Shows the selection's state in every control.
    void refresh();
    void fitToWindow();

    OptionsSelection m_selection;
    std::optional<ProductOptionsResult> m_result;
    std::vector<ChipRef> m_chips;
    std::vector<TileRef> m_tiles;
    std::vector<GroupRef> m_groups;
    QWidget* m_frame = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_footer = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_bodyContent = nullptr;
    QLabel* m_status = nullptr;
    QToolButton* m_close = nullptr;
    QToolButton* m_minus = nullptr;
    QToolButton* m_plus = nullptr;
    QLabel* m_quantity = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_unitLine = nullptr;
    AppButton* m_add = nullptr;
};

// Shows the dialog for `request` over `parent` (the active window when null) with the barcode
// scanner paused until it closes, however it closes; completes with the choice or with none.
QCoro::Task<std::optional<ProductOptionsResult>> showProductOptions(
    ProductOptionsRequest request, QWidget* parent = nullptr);

} // namespace zavod
