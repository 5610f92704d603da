/*
 * Fills a combo box with one item per role, keeping the role's number and its description as item
 * data, and paints both lines of an open-list row with a private delegate. A user's choice runs
 * from the combo's activated() signal through m_role to roleChanged(). setRole() writes m_role and
 * the combo directly and emits nothing, so a form can load a value without hearing it back as an
 * edit.
 */
#include "users/ui/role_selector.h"

#include "core/translations.h"
#include "core/ui/labeled_field.h"
#include "core/ui/theme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Qt::UserRole itself is taken: addItem() stores the role's number there.
constexpr int kDescriptionRole = Qt::UserRole + 1;
constexpr int kRowHeight = 50;

// Two lines a role in the open list: the name, and what it may do in the muted colour.
class RoleItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const AppTheme& theme = activeTheme();
        painter->save();
        // The base paint() is not called, so the highlight has to be drawn here.
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
            painter->fillRect(option.rect, withOpacity(theme.scheme.onSurface, 0.06));
        }
        const QRect inner = option.rect.adjusted(12, 6, -12, -6);
        // Leading becomes left or right by the row's direction. Both lines share one rectangle,
        // anchored to its top and its bottom, so kRowHeight sets the gap between them.
        const Qt::Alignment align
            = QStyle::visualAlignment(option.direction, Qt::AlignLeading | Qt::AlignTop);
        painter->setPen(theme.scheme.onSurface);
        painter->setFont(theme.font(14, QFont::Medium));
        painter->drawText(inner, int(align), index.data(Qt::DisplayRole).toString());
        painter->setPen(theme.scheme.onSurfaceVariant);
        const QFont small = theme.font(12);
        painter->setFont(small);
        const QString description = QFontMetrics(small).elidedText(
            index.data(kDescriptionRole).toString(), Qt::ElideRight, inner.width());
        const Qt::Alignment bottom
            = QStyle::visualAlignment(option.direction, Qt::AlignLeading | Qt::AlignBottom);
        painter->drawText(inner, int(bottom), description);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QFontMetrics small(activeTheme().font(12));
        // The 24 is the 12 px side margins of paint(): a description 200 px wide asks for 224,
        // unless the base hint is wider.
        const int width = qMax(QStyledItemDelegate::sizeHint(option, index).width(),
            small.horizontalAdvance(index.data(kDescriptionRole).toString()) + 24);
        return {width, kRowHeight};
    }
};

} // namespace

QString userRoleDescription(UserRole role)
{
    switch (role) {
    case UserRole::owner:
        return trKey(u"users.roleOwnerDesc"_s);
    case UserRole::admin:
        return trKey(u"users.roleAdminDesc"_s);
    case UserRole::manager:
        return trKey(u"users.roleManagerDesc"_s);
    case UserRole::cashier:
        return trKey(u"users.roleCashierDesc"_s);
    }
    // Reached when the value matches no enumerator, such as a number cast to UserRole.
    return {};
}

RoleSelector::RoleSelector(UserRole role, QWidget* parent)
    : QWidget(parent)
    , m_role(role)
{
    m_combo = new QComboBox;
    m_combo->setItemDelegate(new RoleItemDelegate(m_combo));
    for (UserRole each : allUserRoles()) {
        m_combo->addItem(userRoleLabel(each), int(each));
        m_combo->setItemData(m_combo->count() - 1, userRoleDescription(each), kDescriptionRole);
    }
    // Looks the role up by its stored number, so list order need not follow the enum's values. A
    // role not in the list gives -1, which leaves nothing selected.
    m_combo->setCurrentIndex(m_combo->findData(int(role)));
    m_field = new LabeledField(trKey(u"users.roleLabel"_s), m_combo, nullptr);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_field);

    // activated() fires for user choices, not for setCurrentIndex(), and also when the current
    // entry is chosen again, so roleChanged() can repeat the same role.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        m_role = UserRole(m_combo->itemData(index).toInt());
        Q_EMIT roleChanged(m_role);
    });
}

void RoleSelector::setRole(UserRole role)
{
    m_role = role;
    m_combo->setCurrentIndex(m_combo->findData(int(role)));
}

void RoleSelector::setLocked(bool locked)
{
    m_combo->setEnabled(!locked);
    // Said only while locked: the helper line is the reason.
    m_field->setHelper(locked ? trKey(u"users.roleLocked"_s) : QString());
}

bool RoleSelector::isLocked() const
{
    // No separate flag is kept: the combo's enabled state is the answer, and Qt also reports it as
    // disabled while a parent is.
    return !m_combo->isEnabled();
}

QString RoleSelector::helper() const
{
    return m_field->helper();
}

} // namespace zavod
