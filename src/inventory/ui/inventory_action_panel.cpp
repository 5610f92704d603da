/*
 * Builds a scrolling page with one centred card: a tinted icon beside a title and description, a
 * permission banner, and a column left empty for the widgets of whoever uses the panel. The banner
 * follows the controller's canManageInventory property and shows while that is false. The nested
 * wrapper widgets only serve the placing: one centres the card sideways, the other keeps it at the
 * top.
 */
#include "inventory/ui/inventory_action_panel.h"

#include "core/ui/glyph_view.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "inventory/inventory_controller.h"
#include "inventory/ui/inventory_permission_banner.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kIconBox = 44;
constexpr int kIconSize = 24;
constexpr qreal kTintOpacity = 0.12;

// The tab's icon on a rounded square tinted with the primary colour.
class TintedIcon : public QWidget {
public:
    explicit TintedIcon(IconGlyph glyph)
        : m_glyph(glyph)
    {
        setFixedSize(kIconBox, kIconBox);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The colour is read at each paint, so a repaint uses the theme that is active by then.
        const QColor primary = activeTheme().scheme.primary;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(primary, kTintOpacity));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        // Centres the glyph in the box: (44 - 24) / 2.0 leaves 10 pixels on every side.
        const QRectF glyphBox(
            (kIconBox - kIconSize) / 2.0, (kIconBox - kIconSize) / 2.0, kIconSize, kIconSize);
        paintGlyph(painter, glyphBox, m_glyph, primary);
    }

private:
    IconGlyph m_glyph;
};

} // namespace

InventoryActionPanel::InventoryActionPanel(InventoryController& controller, IconGlyph glyph,
    const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    auto* card = new QFrame;
    setStyleRole(card, u"card"_s);
    card->setMaximumWidth(kMaximumCardWidth);
    // The card takes the width on offer up to its maximum, but no more height than its content
    // asks for.
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    auto* heading = new QLabel(title);
    heading->setFont(activeTheme().font(18, QFont::DemiBold));
    heading->setWordWrap(true);
    auto* explanation = new QLabel(description);
    setStyleRole(explanation, u"muted"_s);
    explanation->setFont(activeTheme().font(13));
    explanation->setWordWrap(true);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(heading);
    words->addWidget(explanation);
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new TintedIcon(glyph), 0, Qt::AlignTop);
    header->addLayout(words, 1);

    m_banner = new InventoryPermissionBanner;
    m_banner->setVisible(!controller.canManageInventory.value());
    // The notifier reports later changes only, which is why the first state is set separately
    // above. The returned object is kept, because the callback lasts only as long as it does.
    m_permissionWatch = controller.canManageInventory.addNotifier([this] {
        if (m_controller) {
            m_banner->setVisible(!m_controller->canManageInventory.value());
        }
    });

    // Stays empty here. Widgets added to it later appear below the banner, 16 pixels apart.
    m_content = new QVBoxLayout;
    m_content->setSpacing(16);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    column->addLayout(header);
    column->addWidget(m_banner);
    column->addLayout(m_content);

    // The card takes up to its widest; what is left goes to both sides equally.
    auto* centre = new QWidget;
    auto* centring = new QHBoxLayout(centre);
    centring->setContentsMargins(24, 24, 24, 24);
    centring->addStretch(1);
    // The stretch of 100 against 1 on each side gives the card nearly the whole width while it is
    // below its maximum: 510 pixels inside the margins split into 5, 500 and 5. With equal
    // stretches it would get only a third.
    centring->addWidget(card, 100, Qt::AlignTop);
    centring->addStretch(1);
    auto* outer = new QWidget;
    auto* outerColumn = new QVBoxLayout(outer);
    outerColumn->setContentsMargins(0, 0, 0, 0);
    outerColumn->addWidget(centre);
    // Takes up the height the card does not need, so a short card is not spread over or centred in
    // a tall page.
    outerColumn->addStretch(1);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new ScrollPanel(outer));
}

} // namespace zavod
