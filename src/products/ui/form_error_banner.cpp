/*
 * Shows an error message beside a warning icon on a rounded box it paints itself. setMessage()
 * drives both the text and the visibility, so callers needn't show or hide it.
 */
#include "products/ui/form_error_banner.h"

#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace zavod {

namespace {

constexpr int kRadius = 8;
constexpr int kIconSize = 20;
constexpr int kTextSize = 13;

} // namespace

FormErrorBanner::FormErrorBanner(QWidget* parent)
    : QFrame(parent)
{
    const AppTheme& theme = activeTheme();
    m_icon = new GlyphView(
        IconGlyph::warning, kIconSize, [](const AppTheme& shown) { return shown.scheme.onErrorContainer; });
    m_text = new QLabel;
    m_text->setWordWrap(true);
    m_text->setFont(theme.font(kTextSize, QFont::Medium));
    // Lets the user select the message with the mouse and copy it.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    hide();
}

void FormErrorBanner::setMessage(const QString& message)
{
    // Set again with each message, so the text takes the colour of the theme active at that time.
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, activeTheme().scheme.onErrorContainer);
    m_text->setPalette(palette);
    m_text->setText(message);
    setVisible(!message.isEmpty());
}

QString FormErrorBanner::message() const
{
    return m_text->text();
}

// Fills only the rounded shape and leaves the corners to what lies behind. The colour is read at
// each paint.
void FormErrorBanner::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, activeTheme().scheme.errorContainer);
}

} // namespace zavod
