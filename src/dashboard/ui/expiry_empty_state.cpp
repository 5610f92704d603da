/*
 * Builds a rounded banner with a check glyph beside one wrapping sentence, a bold title followed
 * by the message that names the window. The constructor does all the work, and the text does not
 * change afterwards.
 */
#include "dashboard/ui/expiry_empty_state.h"

#include "core/translations.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kIconSize = 20;
const QColor kGreenLight{0x2E, 0x7D, 0x32};
const QColor kGreenDark{0x81, 0xC7, 0x84};

} // namespace

ExpiryEmptyState::ExpiryEmptyState(const QString& windowLabel, QWidget* parent)
    : QWidget(parent)
{
    const AppTheme& theme = activeTheme();
    setObjectName(u"expiryEmpty"_s);
    // A style sheet background on a QWidget subclass is painted only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QWidget#expiryEmpty { background: %1; border-radius: 8px; }"_s.arg(
        cssColor(theme.scheme.surfaceContainerHighest)));
    auto* icon = new GlyphView(IconGlyph::check, kIconSize,
        [](const AppTheme& current) { return current.isDark() ? kGreenDark : kGreenLight; });
    const QString title = trKey(u"expiry.dashboard.emptyTitle"_s) + u" \u2014 "_s;
    const QString message = trKey(u"expiry.dashboard.emptyMessage"_s, {{u"window"_s, windowLabel}});
    // The label's own text holds markup, so the plain wording is kept separately for text().
    m_plain = title + message;
    // Both parts are escaped because the label renders rich text; a "<" in a translation then
    // shows as a character.
    m_text = new QLabel(
        u"<span style=\"font-weight:600\">%1</span>%2"_s.arg(title.toHtmlEscaped(), message.toHtmlEscaped()));
    m_text->setTextFormat(Qt::RichText);
    m_text->setWordWrap(true);
    m_text->setFont(theme.font(13));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1);
}

} // namespace zavod
