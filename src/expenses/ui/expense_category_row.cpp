/*
 * Builds one row for a category copied at construction: icon, name and, if permitted, buttons to
 * rename and deactivate it. Renaming goes through the name dialog and deactivating straight to the
 * controller, which asks for confirmation itself. The row watches nothing and never updates its
 * own text, so a new name or permission needs a new row.
 */
#include "expenses/ui/expense_category_row.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/glyph_view.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "expenses/expenses_controller.h"
#include "expenses/ui/category_name_dialog.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The button is created without a parent and gets one when the caller adds it to the row's layout.
// The tooltip is passed as a translation key and translated here.
QToolButton* iconButton(IconGlyph glyph, const QColor& colour, const QString& tooltipKey)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(glyphIcon(glyph, colour));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(trKey(tooltipKey));
    return button;
}

// Drops the bool so that the action can be run detached; a refusal has already been reported to
// the user by the controller.
QCoro::Task<> withoutResult(QCoro::Task<bool> action)
{
    co_await std::move(action);
}

} // namespace

ExpenseCategoryRow::ExpenseCategoryRow(
    ExpensesController& controller, ExpenseCategory category, bool canManage, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_category(std::move(category))
{
    const AppTheme& theme = activeTheme();
    auto* icon = new GlyphView(IconGlyph::clipboard, 22, [](const AppTheme& t) { return t.scheme.primary; });
    auto* name = new AutoDirectionText(m_category.name);
    name->setFont(theme.font(14, QFont::Medium));
    name->setMaxLines(1);
    name->setElide(true);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    row->addWidget(icon);
    row->addWidget(name, 1);
    // Returning here leaves both button pointers null, which is how the accessors show that the
    // user may not manage expenses.
    if (!canManage) {
        return;
    }
    m_rename = iconButton(IconGlyph::edit, theme.scheme.onSurfaceVariant, u"expenses.rename"_s);
    m_deactivate = iconButton(IconGlyph::block, theme.scheme.error, u"expenses.deactivate"_s);
    row->addWidget(m_rename);
    row->addWidget(m_deactivate);
    connect(m_rename, &QToolButton::clicked, this, [this] {
        if (m_controller) {
            // The dialog opens with the present name filled in, and the submit carries its own
            // copy of the category.
            showCategoryNameDialog(m_controller, trKey(u"expenses.renameCategoryTitle"_s),
                trKey(u"expenses.save"_s), CategoryNameDialog::renameSubmit(m_controller, m_category),
                m_category.name, this);
        }
    });
    connect(m_deactivate, &QToolButton::clicked, this, [this] {
        if (m_controller) {
            // The click handler cannot wait for the answer, so the task runs detached under a name
            // that identifies it.
            runDetached(u"ExpensesController.deactivateCategory"_s,
                withoutResult(m_controller->deactivateCategory(m_category)));
        }
    });
}

} // namespace zavod
