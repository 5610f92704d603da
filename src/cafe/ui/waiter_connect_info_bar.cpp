/*
 * Shows an info icon beside one wrapped text, whose wording waiterServerStripText makes anew from
 * each address list passed to setAddresses.
 */
#include "cafe/ui/waiter_connect_info_bar.h"

#include "cafe/waiter_card_content.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zavod {

using namespace Qt::StringLiterals;

WaiterConnectInfoBar::WaiterConnectInfoBar(QWidget* parent)
    : QFrame(parent)
{
    setStyleRole(this, u"card"_s);
    auto* icon
        = new GlyphView(IconGlyph::info, 20, [](const AppTheme& theme) { return theme.scheme.primary; });
    m_text = new QLabel;
    m_text->setWordWrap(true);
    // Lets the user select and copy an address.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setFont(activeTheme().font(13));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    // Gives the strip its no-address wording before any list arrives. It must come after m_text is
    // created.
    setAddresses({});
}

void WaiterConnectInfoBar::setAddresses(const QStringList& addressTexts)
{
    m_text->setText(waiterServerStripText(addressTexts));
}

QString WaiterConnectInfoBar::text() const
{
    return m_text->text();
}

} // namespace zavod
