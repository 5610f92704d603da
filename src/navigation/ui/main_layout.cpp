#include "navigation/ui/main_layout.h"

#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/ui/scanner_key_filter.h"
#include "core/ui/theme.h"
#include "navigation/ui/page_header.h"
#include "navigation/ui/side_navigation.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

MainLayout* MainLayout::framePage(
    QWidget* page, const QString& title, QWidget* content, QList<QWidget*> actions)
{
    auto* body = new QWidget;
    setStyleRole(body, u"page"_s);
    body->setAttribute(Qt::WA_StyledBackground);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(content);
    auto* frame = new MainLayout(title, body, std::move(actions));
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->addWidget(frame);
    return frame;
}

MainLayout::MainLayout(QString title, QWidget* body, QList<QWidget*> actions, QWidget* parent)
    : QWidget(parent)
    , m_body(body)
    , m_scanner(services().find<ScannerInputService>())
{
    setObjectName(u"mainLayout"_s);
    ScannerKeyFilter::markScannerRegion(this);
    // A click on a bare part of the page takes the focus away from a field, back to the page.
    setFocusPolicy(Qt::ClickFocus);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_navigation = new SideNavigation(this);
    row->addWidget(m_navigation);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new PageHeader(title, actions, this);
    column->addWidget(m_header);
    auto* divider = new QFrame(this);
    divider->setObjectName(u"pageDivider"_s);
    divider->setFixedHeight(1);
    setStyleRole(divider, u"divider"_s);
    column->addWidget(divider);
    body->setParent(this);
    column->addWidget(body, 1);
    row->addLayout(column, 1);
}

void MainLayout::setTitle(const QString& title)
{
    m_header->setTitle(title);
}

QString MainLayout::title() const
{
    return m_header->title();
}

void MainLayout::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Children are shown before their parent, so this runs after any field that asked for the
    // focus in its own show event.
    if (!m_focusTaken) {
        m_focusTaken = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void MainLayout::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    SideNavigation::fitWindowWidth(event->size().width());
}

void MainLayout::keyPressEvent(QKeyEvent* event)
{
    offerToScanner(event);
}

void MainLayout::keyReleaseEvent(QKeyEvent* event)
{
    offerToScanner(event);
}

void MainLayout::offerToScanner(QKeyEvent* event)
{
    // In a window whose keys the scanner filter already shows the detector, every key that
    // arrives here has been seen once; a second look would count its character twice.
    if (m_scanner && !ScannerKeyFilter::watches(window())
        && m_scanner->handleKey(ScannerKeyFilter::scanKeyOf(*event))) {
        event->accept();
        return;
    }
    event->ignore();
}

} // namespace zavod
