/*
 * Stacks an icon, a title, a message and an action in one column, centred in the widget. The
 * message and the gap above the action start hidden, and `setMessage` and `setAction` show or hide
 * them as their content comes and goes.
 */
#include "core/ui/empty_state_view.h"

#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {
constexpr int kIconSize = 48;
constexpr int kTitleSize = 16;
constexpr int kMessageSize = 13;
} // namespace

EmptyStateView::EmptyStateView(IconGlyph glyph, const QString& title, QWidget* parent)
    : QWidget(parent)
{
    const AppTheme& theme = activeTheme();
    m_icon = new GlyphView(glyph, kIconSize, [](const AppTheme& t) { return t.scheme.outline; });
    m_title = new QLabel(title);
    m_title->setFont(theme.font(kTitleSize, QFont::Medium));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    setStyleRole(m_title, u"secondary"_s);
    m_message = new QLabel;
    m_message->setFont(theme.font(kMessageSize));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->hide();
    setStyleRole(m_message, u"muted"_s);
    // The gap is a widget rather than layout spacing so that it can be hidden when there is no
    // action.
    m_actionGap = new QWidget;
    m_actionGap->setFixedHeight(16);
    m_actionGap->hide();

    m_column = new QVBoxLayout;
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_column->addSpacing(12);
    m_column->addWidget(m_title);
    m_column->addSpacing(4);
    m_column->addWidget(m_message);
    m_column->addWidget(m_actionGap);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    // Equal stretches above and below share the spare height and keep the column in the middle.
    outer->addStretch(1);
    outer->addLayout(m_column);
    outer->addStretch(1);
}

void EmptyStateView::setGlyph(IconGlyph glyph)
{
    m_icon->setGlyph(glyph);
}

void EmptyStateView::setTitle(const QString& title)
{
    m_title->setText(title);
}

void EmptyStateView::setMessage(const QString& message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

void EmptyStateView::setAction(QWidget* action)
{
    // Setting the same widget again must stop here, or the code below would delete it and then add
    // the dangling pointer.
    if (m_action == action) {
        return;
    }
    // Deleting a widget also takes it out of its layout, and deleting nullptr does nothing, so the
    // first action needs no special case.
    delete m_action;
    m_action = action;
    m_actionGap->setVisible(action != nullptr);
    if (action) {
        m_column->addWidget(action, 0, Qt::AlignHCenter);
    }
}

QString EmptyStateView::title() const
{
    return m_title->text();
}

QString EmptyStateView::message() const
{
    return m_message->text();
}

} // namespace zavod
