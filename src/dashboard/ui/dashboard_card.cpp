/*
 * Assembles a header of title, subtitle and optional trailing control over one replaceable body.
 * The header stays for the card's lifetime, while setBody swaps the widget below it and owns
 * whatever it is given.
 */
#include "dashboard/ui/dashboard_card.h"

#include "core/ui/theme.h"

#include <QBoxLayout>
#include <QLabel>

namespace zavod {

using namespace Qt::StringLiterals;

DashboardCard::DashboardCard(
    const QString& title, const QString& subtitle, QWidget* body, QWidget* trailing, QWidget* parent)
    : QFrame(parent)
    , m_title(new QLabel(title))
    , m_subtitle(new QLabel(subtitle))
    , m_trailing(trailing)
{
    setStyleRole(this, u"card"_s);
    const AppTheme& theme = activeTheme();
    m_title->setFont(theme.font(15, QFont::DemiBold));
    m_title->setTextFormat(Qt::PlainText);
    // An ignored width hint lets the card become narrower than its title; a long text is clipped
    // and does not widen the layout.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setStyleRole(m_subtitle, u"muted"_s);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    header->addLayout(titles, 1);
    if (m_trailing) {
        header->addWidget(m_trailing, 0, Qt::AlignTop);
    }
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 14, 16, 14);
    m_column->setSpacing(12);
    m_column->addLayout(header);
    // A placeholder stands in for a missing body, so the header keeps its place at the top.
    setBody(body ? body : new QWidget);
}

void DashboardCard::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
}

QString DashboardCard::title() const
{
    return m_title->text();
}

QString DashboardCard::subtitle() const
{
    return m_subtitle->text();
}

void DashboardCard::setBody(QWidget* body)
{
    // Setting the current body again must do nothing, as the delete below would destroy the very
    // widget being set.
    if (body == m_body) {
        return;
    }
    delete m_body;
    m_body = body;
    m_column->addWidget(m_body, 1);
}

} // namespace zavod
