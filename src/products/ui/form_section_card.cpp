/*
 * Lays out a card in two stacked parts: a header row, and a body holder that is visible only while
 * its layout holds an item. The constructor builds both with an empty body. Later calls fill the
 * trailing slot or the body, and each body change made through the card ends in updateBodyShown(),
 * which counts the items again. Widgets handed in become the card's to delete.
 */
#include "products/ui/form_section_card.h"

#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kPadding = 14;
constexpr int kIconSize = 20;
constexpr int kBodyGap = 10;
constexpr int kTitleSize = 14;
constexpr int kSubtitleSize = 12;

// Empties a layout from the front, going down into nested layouts, until takeAt() returns null. A
// widget item doesn't own its widget, so the widget is deleted separately; a nested layout is its
// own item, so the final delete frees it too.
void deleteLayoutItems(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            delete widget;
        } else if (QLayout* inner = item->layout()) {
            deleteLayoutItems(inner);
        }
        delete item;
    }
}

} // namespace

FormSectionCard::FormSectionCard(
    IconGlyph icon, const QString& title, const QString& subtitle, QWidget* parent)
    : QFrame(parent)
{
    const AppTheme& theme = activeTheme();
    setStyleRole(this, u"card"_s);
    m_icon
        = new GlyphView(icon, kIconSize, [](const AppTheme& shown) { return shown.scheme.onSurfaceVariant; });
    m_title = new QLabel(title);
    m_title->setFont(theme.font(kTitleSize, QFont::DemiBold));
    m_title->setWordWrap(true);
    m_subtitle = new QLabel(subtitle);
    m_subtitle->setFont(theme.font(kSubtitleSize));
    m_subtitle->setWordWrap(true);
    setStyleRole(m_subtitle, u"muted"_s);
    m_subtitle->setVisible(!subtitle.isEmpty());

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);

    m_header = new QHBoxLayout;
    m_header->setContentsMargins(0, 0, 0, 0);
    m_header->setSpacing(12);
    m_header->addWidget(m_icon, 0, Qt::AlignTop);
    m_header->addLayout(texts, 1);

    m_bodyHolder = new QWidget;
    m_body = new QVBoxLayout(m_bodyHolder);
    // The gap is the body's own top margin and the column's spacing is 0, so hiding the holder
    // removes the gap as well.
    m_body->setContentsMargins(0, kBodyGap, 0, 0);
    m_body->setSpacing(10);
    m_bodyHolder->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);
    column->addLayout(m_header);
    column->addWidget(m_bodyHolder);
}

QString FormSectionCard::title() const
{
    return m_title->text();
}

QString FormSectionCard::subtitle() const
{
    return m_subtitle->text();
}

void FormSectionCard::setTitle(const QString& title)
{
    m_title->setText(title);
}

void FormSectionCard::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void FormSectionCard::setTrailing(QWidget* control)
{
    // Passing the current control again must stop here, or the delete below would free the widget
    // about to be added.
    if (m_trailing == control) {
        return;
    }
    // Deleting a widget also takes it out of the header layout. A null control just empties the
    // slot.
    delete m_trailing;
    m_trailing = control;
    if (control) {
        m_header->addWidget(control, 0, Qt::AlignVCenter);
    }
}

void FormSectionCard::addChild(QWidget* child)
{
    m_body->addWidget(child);
    updateBodyShown();
}

void FormSectionCard::addChildLayout(QLayout* child)
{
    m_body->addLayout(child);
    updateBodyShown();
}

void FormSectionCard::clearChildren()
{
    deleteLayoutItems(m_body);
    updateBodyShown();
}

void FormSectionCard::updateBodyShown()
{
    m_bodyHolder->setVisible(m_body->count() > 0);
}

} // namespace zavod
