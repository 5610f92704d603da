/*
 * Shows one row per cash denomination with a count field and its amount, and a total below. The
 * counts live in m_state, not in the widgets: typing and the reset button change the state, whose
 * callback calls redraw and then passes the total to the owner's callback. redraw copies the state
 * back into the widgets, so it must be able to run after each edit without disturbing the field
 * being typed in. Rows are found by position, which ties m_fields and m_amounts to the order of
 * the state's denominations.
 */
#include "shifts/ui/denomination_counter.h"

#include "core/money.h"
#include "core/text_direction.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "shifts/cash_denominations.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Lets through only what a count field may hold, so letters and an eighth digit never arrive.
class CountValidator final : public QValidator {
public:
    using QValidator::QValidator;

    // Answers Invalid, never Intermediate, so the line edit rejects a bad keystroke or paste at
    // once and keeps its previous text.
    State validate(QString& input, int& /*pos*/) const override
    {
        return DenominationCounterState::isAcceptedText(input) ? Acceptable : Invalid;
    }
};

// Callers pass only the horizontal side; vertical centring is added here.
QLabel* headLabel(const QString& key, Qt::Alignment alignment)
{
    const AppTheme& theme = activeTheme();
    auto* label = new QLabel(trKey(key));
    label->setFont(theme.font(12, QFont::DemiBold));
    label->setAlignment(alignment | Qt::AlignVCenter);
    setStyleRole(label, u"muted"_s);
    return label;
}

} // namespace

DenominationCounter::DenominationCounter(DenominationCounterState::TotalChanged onTotal,
    const DenominationCounterState::Counts& initialCounts, QWidget* parent)
    : QWidget(parent)
    , m_onTotal(std::move(onTotal))
    , m_state(
          cashDenominations(),
          [this](qint64 total) {
              // The rows are redrawn before the owner is told, so an owner that looks at this
              // widget from its callback finds the new total on screen.
              redraw();
              // The owner's callback may be empty; the counter then just keeps its own display up
              // to date.
              if (m_onTotal) {
                  m_onTotal(total);
              }
          },
          initialCounts)
{
    const AppTheme& theme = activeTheme();
    // Amounts line up on the screen's sides, not on their text's, and read left to right in
    // either language.
    const Qt::Alignment start = resolveTextAlign(TextAlign::start, QGuiApplication::layoutDirection());
    const Qt::Alignment end = resolveTextAlign(TextAlign::end, QGuiApplication::layoutDirection());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(trKey(u"shifts.countByDenomination"_s));
    title->setFont(theme.font(14, QFont::DemiBold));
    header->addWidget(title, 1);
    m_reset = new AppButton(trKey(u"shifts.reset"_s), AppButtonVariant::text);
    m_reset->setGlyph(IconGlyph::refresh);
    // Changes the state alone. The fields get their new texts from redraw, so there is no second
    // place that clears them.
    m_reset->setOnPressed([this] { m_state.reset(); });
    header->addWidget(m_reset);
    column->addLayout(header);

    auto* table = new QFrame;
    table->setObjectName(u"denominationTable"_s);
    table->setStyleSheet(u"#denominationTable { border: 1px solid %1; border-radius: 8px; }"_s.arg(
        cssColor(theme.scheme.outlineVariant)));
    auto* tableColumn = new QVBoxLayout(table);
    tableColumn->setContentsMargins(12, 8, 12, 8);
    tableColumn->setSpacing(6);

    // The heads sit in a grid of their own outside the scroll area, so they stay visible while the
    // rows scroll.
    auto* heads = new QGridLayout;
    heads->setColumnStretch(0, 3);
    heads->setColumnStretch(1, 2);
    heads->setColumnStretch(2, 3);
    heads->addWidget(headLabel(u"shifts.colDenomination"_s, start), 0, 0);
    heads->addWidget(headLabel(u"shifts.colCount"_s, Qt::AlignHCenter), 0, 1);
    heads->addWidget(headLabel(u"shifts.colAmount"_s, end), 0, 2);
    tableColumn->addLayout(heads);

    auto* rows = new QWidget;
    rows->setObjectName(u"denominationRows"_s);
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    // The same 3:2:3 shares as in the heads' grid. The two grids know nothing of each other, so a
    // change to one must be made in the other to keep heads above their columns. Leaving spacing
    // aside, a width of 400 is shared as 150, 100 and 150.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 3);
    int row = 0;
    // Each pass appends one entry to m_fields and one to m_amounts, so index i in both belongs to
    // denomination i of the state. countField and redraw rely on this; skipping a row here would
    // shift all the later ones.
    for (const qint64 denomination : m_state.denominations()) {
        auto* value = new QLabel(formatMoney(denomination));
        value->setFont(theme.font(14, QFont::Medium));
        value->setAlignment(start | Qt::AlignVCenter);
        value->setLayoutDirection(Qt::LeftToRight);
        grid->addWidget(value, row, 0);

        auto* field = new QLineEdit(m_state.text(denomination));
        field->setValidator(new CountValidator(field));
        field->setMaxLength(DenominationCounterState::kMaxCountDigits);
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        field->setPlaceholderText(trKey(u"shifts.countHint"_s));
        field->setAlignment(Qt::AlignCenter);
        field->setFont(theme.font(14));
        // textEdited fires for the user's edits but not for setText, so redraw can write into a
        // field without calling back into the state. The denomination is captured by value, which
        // binds each field to its own row.
        connect(field, &QLineEdit::textEdited, this,
            [this, denomination](const QString& text) { m_state.setText(denomination, text); });
        grid->addWidget(field, row, 1);
        m_fields.append(field);

        auto* amount = new QLabel;
        amount->setFont(theme.font(14));
        amount->setAlignment(end | Qt::AlignVCenter);
        amount->setLayoutDirection(Qt::LeftToRight);
        grid->addWidget(amount, row, 2);
        m_amounts.append(amount);
        ++row;
    }
    // Created after the loop, because the height set below is measured from the finished rows.
    auto* scroll = new ScrollPanel(rows);
    scroll->setObjectName(u"denominationScroll"_s);
    scroll->setStyleSheet(
        u"#denominationScroll, #denominationScroll > QWidget, #denominationRows { background: transparent; }"_s);
    // The whole list up to the limit; longer lists scroll.
    scroll->setFixedHeight(std::min(rows->sizeHint().height(), kListMaxHeight));
    tableColumn->addWidget(scroll);

    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    setStyleRole(divider, u"divider"_s);
    tableColumn->addWidget(divider);
    auto* footer = new QHBoxLayout;
    auto* totalLabel = new QLabel(trKey(u"shifts.countedTotal"_s));
    totalLabel->setFont(theme.font(14, QFont::DemiBold));
    footer->addWidget(totalLabel, 1);
    m_total = new QLabel;
    m_total->setFont(theme.font(16, QFont::Bold));
    m_total->setLayoutDirection(Qt::LeftToRight);
    m_total->setStyleSheet(u"color: %1;"_s.arg(cssColor(theme.scheme.primary)));
    footer->addWidget(m_total);
    tableColumn->addLayout(footer);
    column->addWidget(table);
    // The amounts and the total have no text until this call, which needs m_total and all the rows
    // in place. It calls redraw directly, so the owner's callback is not run for the initial
    // counts.
    redraw();
}

// Gives null for a value that is not among the denominations, so callers must check before using
// the field.
QLineEdit* DenominationCounter::countField(qint64 denomination) const
{
    const qsizetype index = m_state.denominations().indexOf(denomination);
    return index < 0 ? nullptr : m_fields.value(index);
}

QString DenominationCounter::totalText() const
{
    return m_total->text();
}

// Goes through all the rows whichever one changed, which lets typing, reset and the first display
// share one path.
void DenominationCounter::redraw()
{
    const AppTheme& theme = activeTheme();
    const QList<qint64>& denominations = m_state.denominations();
    for (qsizetype i = 0; i < denominations.size(); ++i) {
        const qint64 denomination = denominations[i];
        // setText moves the cursor to the end and drops the undo history, so a field is written
        // only when it differs from the state. Typing 2 between the digits of "15" gives "125"; if
        // the state holds "125" too, the field is left alone and the cursor stays after the 2.
        if (m_fields[i]->text() != m_state.text(denomination)) {
            m_fields[i]->setText(m_state.text(denomination));
        }
        const qint64 amount = m_state.amountOf(denomination);
        m_amounts[i]->setText(formatMoney(amount));
        // Rows that add nothing take the outline colour, so the denominations that make up the
        // total stand out.
        m_amounts[i]->setStyleSheet(
            u"color: %1;"_s.arg(cssColor(amount == 0 ? theme.scheme.outline : theme.scheme.onSurface)));
    }
    m_total->setText(formatMoney(m_state.total()));
}

} // namespace zavod
