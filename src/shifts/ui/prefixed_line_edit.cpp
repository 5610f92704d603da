/*
 * Draws a label inside a line edit and keeps the typed text clear of it through a text margin.
 * setPrefix(), resizes, and font or direction changes all end in placePrefix(), which works out
 * the label's place and the margin afresh.
 */
#include "shifts/ui/prefixed_line_edit.h"

#include <QEvent>
#include <QLabel>

namespace zavod {

namespace {

constexpr int kInset = 10;

} // namespace

PrefixedLineEdit::PrefixedLineEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_prefix(new QLabel(this))
{
    // Clicks on the label fall through to the line edit.
    m_prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_prefix->hide();
}

void PrefixedLineEdit::setPrefix(const QString& prefix)
{
    m_prefix->setText(prefix);
    // Must come before placePrefix(), which reads the hidden state. A prefix of spaces only is
    // hidden, though prefix() still returns it.
    m_prefix->setVisible(!prefix.trimmed().isEmpty());
    placePrefix();
}

QString PrefixedLineEdit::prefix() const
{
    return m_prefix->text();
}

void PrefixedLineEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placePrefix();
}

void PrefixedLineEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) {
        m_prefix->setFont(font());
        placePrefix();
    }
}

void PrefixedLineEdit::placePrefix()
{
    if (m_prefix->isHidden()) {
        setTextMargins(0, 0, 0, 0);
        return;
    }
    // The font must be set before adjustSize(), as the width measured here drives both position
    // and margin.
    m_prefix->setFont(font());
    m_prefix->adjustSize();
    const int width = m_prefix->width();
    const int y = (height() - m_prefix->height()) / 2;
    // In a field 200 wide with a label 14 wide, the label starts at 200 - 10 - 14 = 176 right to
    // left, or at 10 left to right.
    if (layoutDirection() == Qt::RightToLeft) {
        m_prefix->move(this->width() - kInset - width, y);
        setTextMargins(0, 0, width, 0);
    } else {
        m_prefix->move(kInset, y);
        setTextMargins(width, 0, 0, 0);
    }
}

} // namespace zavod
