/*
 * Builds a page as a column: a header of fixed height with the title and the action widgets, a
 * dividing line, and the body, which takes the remaining height. The constructor assembles it all,
 * and later only the title text changes through this class.
 */
#include "core/ui/main_layout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

MainLayout::MainLayout(QString title, QWidget* body, QList<QWidget*> actions, QWidget* parent)
    : QWidget(parent)
    , m_body(body)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(u"pageHeader"_s);
    header->setFixedHeight(56);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 0, 20, 0);
    headerRow->setSpacing(8);
    m_title = new QLabel(title, header);
    m_title->setObjectName(u"pageTitle"_s);
    // The stretch of 1 gives the title the spare width, which pushes the actions to the far end in
    // list order.
    headerRow->addWidget(m_title, 1);
    for (QWidget* action : std::as_const(actions)) {
        headerRow->addWidget(action);
    }
    column->addWidget(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(u"pageDivider"_s);
    column->addWidget(divider);

    body->setParent(this);
    column->addWidget(body, 1);
}

void MainLayout::setTitle(const QString& title)
{
    m_title->setText(title);
}

} // namespace zavod
