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
    auto* note = new QLabel(path, this);
    note->setAlignment(Qt::AlignCenter);
    note->setEnabled(false);
    layout->addWidget(title);
    layout->addWidget(note);
}

} // namespace zavod
