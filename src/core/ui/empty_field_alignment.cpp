/*
 * Switches a line edit between leading and absolute right alignment as its text and layout
 * direction change. `m_aligned` remembers whether the present right alignment was set here, which
 * lets `update` recognise an alignment set by other code and leave it.
 */
#include "core/ui/empty_field_alignment.h"

#include <QEvent>
#include <QLineEdit>

namespace zavod {

using namespace Qt::StringLiterals;

EmptyFieldAlignment::EmptyFieldAlignment(QLineEdit* edit)
    : QObject(edit)
    , m_edit(edit)
{
    setObjectName(u"emptyFieldAlignment"_s);
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, &EmptyFieldAlignment::update);
}

void EmptyFieldAlignment::attach(QLineEdit* edit)
{
    if (!edit || edit->findChild<EmptyFieldAlignment*>(QString(), Qt::FindDirectChildrenOnly)) {
        return;
    }
    (new EmptyFieldAlignment(edit))->update();
}

void EmptyFieldAlignment::update()
{
    const Qt::Alignment current = m_edit->alignment();
    const Qt::Alignment vertical = current & Qt::AlignVertical_Mask;
    const Qt::Alignment horizontal = current & Qt::AlignHorizontal_Mask;
    // Without AlignAbsolute, Qt would mirror right to left in a right-to-left layout.
    const Qt::Alignment pinnedRight = Qt::AlignRight | Qt::AlignAbsolute;
    // Only the default start alignment, or the one set here, is ours to change.
    const bool ours = m_aligned ? horizontal == pinnedRight : horizontal == Qt::AlignLeading;
    // Forgetting the claim here means a foreign alignment is not reset later, when the field gains
    // text.
    if (!ours) {
        m_aligned = false;
        return;
    }
    const bool pin = m_edit->text().isEmpty() && m_edit->layoutDirection() == Qt::RightToLeft;
    if (pin == m_aligned) {
        return;
    }
    m_aligned = pin;
    // Setting the alignment replaces all of its flags, so the vertical part is carried over.
    m_edit->setAlignment((pin ? pinnedRight : Qt::Alignment(Qt::AlignLeading)) | vertical);
}

bool EmptyFieldAlignment::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::LayoutDirectionChange) {
        update();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zavod
