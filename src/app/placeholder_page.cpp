#include "app/placeholder_page.h"

#include "core/translations.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

PlaceholderPage::PlaceholderPage(QString titleKey, QString path, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"placeholder:"_s + path);
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(trKey(titleKey), this);
    QFont font = title->font();
    font.setPixelSize(24);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    // The route path is for the program, not for the people using it.
    layout->addWidget(title);
}

} // namespace zavod
