/*
 * Builds two forms over the same pattern: one for a single table, new or existing, and one for a
 * numbered series. Each fills its fields from a state object, registers them under that object's
 * keys and gives setSave() a callback that submits the state. The callback doesn't look at the
 * fields, so validate(), which copies them into the state first, has to run before it.
 */
#include "cafe/ui/table_form_dialog.h"

#include "cafe/digits_only_formatter.h"
#include "cafe/table_rules.h"
#include "cafe/tables_controller.h"
#include "core/translations.h"
#include "core/ui/labeled_field.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kFieldGap = 12;

LabeledField* numberField(const QString& label, const QString& text)
{
    auto* field = new LabeledField(label);
    field->setText(text);
    field->setNumeric(true);
    // The line edit is the validator's parent and deletes it; setValidator() alone takes no
    // ownership.
    field->lineEdit()->setValidator(new DigitsOnlyFormatter(field->lineEdit()));
    return field;
}

LabeledField* textField(const QString& label, const QString& text)
{
    auto* field = new LabeledField(label);
    field->setText(text);
    field->setDirectionFollowsText(true);
    return field;
}

QHBoxLayout* row(const QList<LabeledField*>& fields, int gap)
{
    auto* line = new QHBoxLayout;
    line->setSpacing(gap);
    for (LabeledField* field : fields) {
        // Equal stretch gives the fields the same share of the width. Top alignment keeps their
        // inputs level when one is taller than its neighbour, such as the position field with its
        // helper text.
        line->addWidget(field, 1, Qt::AlignTop);
    }
    return line;
}

// The dialog closes on any number created, 0 included.
QCoro::Task<bool> addTables(QuickAddTablesState state, QPointer<TablesController> controller)
{
    const std::optional<int> created = co_await state.submit(*controller);
    co_return created.has_value();
}

} // namespace

TableFormDialog::TableFormDialog(
    TablesController* controller, std::optional<CafeTable> table, QWidget* parent)
    : FormDialog(TableFormState(table).title(), parent)
    , m_controller(controller)
    , m_state(std::move(table))
{
    QVBoxLayout* column = addForm(kFormWidth, kFieldGap);
    m_name = registerField(TableFormState::kName, textField(trKey(u"tables.name"_s), m_state.name));
    m_name->setHint(trKey(u"tables.nameHint"_s));
    m_name->lineEdit()->setMaxLength(kMaxTableNameLength);
    m_area = registerField(TableFormState::kArea, textField(trKey(u"tables.area"_s), m_state.area));
    m_area->setHint(trKey(u"tables.areaHint"_s));
    m_seats
        = registerField(TableFormState::kSeats, numberField(trKey(u"tables.seatsLabel"_s), m_state.seats));
    m_position = registerField(
        TableFormState::kPosition, numberField(trKey(u"tables.position"_s), m_state.position));
    m_position->setHelper(trKey(u"tables.positionHelper"_s));
    column->addWidget(m_name);
    column->addWidget(m_area);
    column->addLayout(row({m_seats, m_position}, 12));
    reserveMessageSpace(1);
    addButtonRow(trKey(u"tables.save"_s), trKey(u"tables.cancel"_s));
    // Needs no wrapper like addTables(), because the state's result is passed on as it is.
    setSave(controller, [this] { return m_state.submit(*m_controller); });
}

// Takes the texts as they stand, numbers included, without trimming or converting them; an empty
// field gives an empty text.
void TableFormDialog::readFields()
{
    m_state.name = m_name->text();
    m_state.area = m_area->text();
    m_state.seats = m_seats->text();
    m_state.position = m_position->text();
}

FieldErrors TableFormDialog::validate()
{
    // Reading first makes the check apply to what is on screen, and leaves the same values in
    // m_state for the save callback.
    readFields();
    return m_state.validate();
}

TableFormDialog* TableFormDialog::open(
    TablesController* controller, std::optional<CafeTable> table, QWidget* parent)
{
    auto* dialog = new TableFormDialog(controller, std::move(table), parent);
    present(dialog);
    return dialog;
}

QuickAddTablesDialog::QuickAddTablesDialog(TablesController* controller, QWidget* parent)
    : FormDialog(trKey(u"tables.quickAdd"_s), parent)
    , m_controller(controller)
{
    QVBoxLayout* column = addForm(kFormWidth, kFieldGap);
    auto* hint = new QLabel(trKey(u"tables.quickAddHint"_s));
    hint->setObjectName(u"quickAddHint"_s);
    hint->setWordWrap(true);
    hint->setFont(activeTheme().font(13));
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, activeTheme().scheme.onSurfaceVariant);
    hint->setPalette(palette);
    column->addWidget(hint);

    // The fields are kept in no members of their own: readFields() finds them again by these keys.
    // The starting texts are the defaults of m_state.
    LabeledField* prefix
        = registerField(QuickAddTablesState::kPrefix, textField(trKey(u"tables.prefix"_s), m_state.prefix));
    LabeledField* start
        = registerField(QuickAddTablesState::kStart, numberField(trKey(u"tables.startAt"_s), m_state.start));
    LabeledField* count
        = registerField(QuickAddTablesState::kCount, numberField(trKey(u"tables.count"_s), m_state.count));
    LabeledField* area
        = registerField(QuickAddTablesState::kArea, textField(trKey(u"tables.area"_s), m_state.area));
    LabeledField* seats = registerField(
        QuickAddTablesState::kSeats, numberField(trKey(u"tables.seatsLabel"_s), m_state.seats));
    column->addLayout(row({prefix, start, count}, 10));
    column->addLayout(row({area, seats}, 10));
    reserveMessageSpace(1);
    addButtonRow(trKey(u"tables.add"_s), trKey(u"tables.cancel"_s));
    // m_state is copied when the callback runs, not when it is set here, so the copy holds what
    // validate() read last.
    setSave(controller, [this] { return addTables(m_state, m_controller); });
}

// Every key used here must have been registered in the constructor, since the field found is used
// without a check. A new input therefore needs a line in both places.
void QuickAddTablesDialog::readFields()
{
    m_state.prefix = field(QuickAddTablesState::kPrefix)->text();
    m_state.start = field(QuickAddTablesState::kStart)->text();
    m_state.count = field(QuickAddTablesState::kCount)->text();
    m_state.area = field(QuickAddTablesState::kArea)->text();
    m_state.seats = field(QuickAddTablesState::kSeats)->text();
}

FieldErrors QuickAddTablesDialog::validate()
{
    readFields();
    return m_state.validate();
}

QuickAddTablesDialog* QuickAddTablesDialog::open(TablesController* controller, QWidget* parent)
{
    auto* dialog = new QuickAddTablesDialog(controller, parent);
    present(dialog);
    return dialog;
}

} // namespace zavod
