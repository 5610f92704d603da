/*
 * Collects the drawer cash and notes for closing a shift, keeping what is entered in m_form while
 * the widgets only feed it and show it. Both entry pages write to the form and then call
 * redrawComparison, which asks the form for a comparison and resizes the dialog. Switching the
 * mode takes the same path after changing the visible page. Saving submits the form: a refusal is
 * shown as an error, and a result is stored in m_result, which ask hands to its caller.
 */
#include "shifts/ui/close_shift_dialog.h"

#include "core/notify.h"
#include "core/text_direction.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/labeled_field.h"
#include "core/ui/segmented_choice.h"
#include "core/ui/theme.h"
#include "shifts/ui/cash_amount_field.h"
#include "shifts/ui/denomination_counter.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kNotesLines = 3;

} // namespace

// The summary is moved into m_form before the body runs, so the body reads the figures from the
// form and must not use the parameter.
CloseShiftDialog::CloseShiftDialog(ShiftSummary summary, QWidget* parent)
    : FormDialog(trKey(u"shifts.closeShift"_s), parent)
    , m_form(std::move(summary))
{
    const AppTheme& theme = activeTheme();
    m_column = addForm(kContentWidth, 14);
    m_column->addWidget(buildSummary());

    // The order matters: index 0 is counting and index 1 is the typed amount, here, in setMode and
    // in the order in which the pages are added to m_pages.
    m_mode = new SegmentedChoice({{trKey(u"shifts.countDrawer"_s), IconGlyph::dialpad},
        {trKey(u"shifts.enterAmount"_s), IconGlyph::edit}});
    connect(m_mode, &SegmentedChoice::chosen, this,
        [this](int index) { setMode(index == 0 ? CashEntryMode::count : CashEntryMode::amount); });
    m_column->addWidget(m_mode);

    m_pages = new QStackedWidget;
    // Total and counts go to the form together, so it never holds a total from one edit with the
    // counts of another. The lambda reads m_counter when it is called, not when it is created.
    m_counter = new DenominationCounter([this](qint64 total) {
        m_form.cash().setCounted(total, m_counter->state().counts());
        redrawComparison();
    });
    m_pages->addWidget(m_counter);
    m_amount = registerField(u"amount"_s, makeCashAmountField(trKey(u"shifts.countedCash"_s)));
    connect(m_amount, &LabeledField::textEdited, this, [this](const QString& text) {
        m_form.editAmount(text);
        redrawComparison();
    });
    auto* amountPage = new QWidget;
    auto* amountColumn = new QVBoxLayout(amountPage);
    amountColumn->setContentsMargins(0, 0, 0, 0);
    amountColumn->addWidget(m_amount);
    amountColumn->addStretch();
    m_pages->addWidget(amountPage);
    m_column->addWidget(m_pages);

    m_comparison = new QFrame;
    m_comparison->setObjectName(u"drawerComparison"_s);
    auto* comparisonColumn = new QVBoxLayout(m_comparison);
    comparisonColumn->setContentsMargins(12, 10, 12, 10);
    comparisonColumn->setSpacing(2);
    m_comparisonCounts = new QLabel;
    m_comparisonCounts->setFont(theme.font(12));
    m_comparisonStatus = new QLabel;
    m_comparisonStatus->setFont(theme.font(15, QFont::Bold));
    comparisonColumn->addWidget(m_comparisonCounts);
    comparisonColumn->addWidget(m_comparisonStatus);
    m_column->addWidget(m_comparison);

    m_notes = new QPlainTextEdit;
    m_notes->setPlaceholderText(trKey(u"shifts.closingNotesHint"_s));
    // Tab moves on to the next control instead of putting a tab character into the notes.
    m_notes->setTabChangesFocus(true);
    const QFontMetrics metrics(theme.font(14));
    // Room for three text lines plus 16 pixels: with a line spacing of 20 that is 3 * 20 + 16 =
    // 76.
    m_notes->setFixedHeight(metrics.lineSpacing() * kNotesLines + 16);
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] { m_form.setNotes(m_notes->toPlainText()); });
    m_column->addWidget(new LabeledField(trKey(u"shifts.closingNotesLabel"_s), m_notes, nullptr));

    addButtonRow(trKey(u"shifts.closeShift"_s), trKey(u"shifts.cancel"_s));
    primaryButton()->setVariant(AppButtonVariant::danger);
    // Gives false after a refusal and true once m_result is filled.
    setSave(this, [this]() -> QCoro::Task<bool> { co_return accepts(); });
    // Comes last because setMode touches the choice, both pages, the amount field and the
    // comparison box, and all of them must exist by then.
    setMode(CashEntryMode::count);
}

// Runs once, from the constructor, so the figures stay as they were when the dialog was made. The
// box has no parent until the caller adds it to a layout.
QWidget* CloseShiftDialog::buildSummary() const
{
    const AppTheme& theme = activeTheme();
    auto* box = new QFrame;
    box->setObjectName(u"closeSummary"_s);
    box->setStyleSheet(u"#closeSummary { background: %1; border-radius: 8px; }"_s.arg(
        cssColor(theme.scheme.surfaceContainerLow)));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(14, 10, 14, 10);
    grid->setVerticalSpacing(6);
    // Values of either direction line up on the screen's end side.
    const Qt::Alignment end = resolveTextAlign(TextAlign::end, QGuiApplication::layoutDirection());
    // Label and value share a row, so only the second addWidget advances it; a divider takes a row
    // of its own across both columns. A line, a divider and a line fill rows 0, 1 and 2.
    int row = 0;
    for (const CloseSummaryLine& line : m_form.summaryLines()) {
        if (line.divider) {
            auto* divider = new QFrame;
            divider->setFixedHeight(1);
            setStyleRole(divider, u"divider"_s);
            grid->addWidget(divider, row++, 0, 1, 2);
            continue;
        }
        auto* label = new QLabel(trKey(line.labelKey));
        auto* value = new QLabel(line.value);
        const QFont::Weight weight = line.bold ? QFont::Bold : QFont::Normal;
        label->setFont(theme.font(13, line.bold ? QFont::DemiBold : QFont::Normal));
        value->setFont(theme.font(13, weight));
        // Qt does not mirror the alignment of a left-to-right label, so the side has to come from
        // the application's direction.
        value->setAlignment(end | Qt::AlignVCenter);
        // An amount reads left to right in either language, so a sign stays before its digits.
        value->setLayoutDirection(Qt::LeftToRight);
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row++, 1);
    }
    return box;
}

// Neither page is cleared, so what was entered on one is still there after switching away and
// back.
void CloseShiftDialog::setMode(CashEntryMode mode)
{
    // The form changes mode first, because redrawComparison at the end reads the form.
    m_form.cash().setMode(mode);
    m_mode->setCurrentIndex(mode == CashEntryMode::count ? 0 : 1);
    QWidget* page = mode == CashEntryMode::count ? m_pages->widget(0) : m_pages->widget(1);
    m_pages->setCurrentWidget(page);
    // The stack sizes to its current page, not to the tallest.
    for (int i = 0; i < m_pages->count(); ++i) {
        // An ignored height counts as zero in the stack's size hint. With a counter 380 high and
        // an amount page 80 high, the stack asks for 80 while the amount page is shown.
        m_pages->widget(i)->setSizePolicy(QSizePolicy::Preferred,
            m_pages->widget(i) == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    if (mode == CashEntryMode::amount) {
        m_amount->lineEdit()->setFocus(Qt::OtherFocusReason);
    }
    redrawComparison();
}

void CloseShiftDialog::redrawComparison()
{
    const std::optional<DrawerComparison> comparison = m_form.comparison();
    // Without a comparison the box is hidden and keeps its old texts; they are written again
    // whenever a comparison returns.
    m_comparison->setVisible(comparison.has_value());
    if (comparison) {
        m_comparison->setStyleSheet(u"#drawerComparison { background: %1; border-radius: 8px; }"
                                    u" #drawerComparison QLabel { color: %2; }"_s.arg(
                                        comparison->background, comparison->foreground));
        m_comparisonCounts->setText(comparison->countsText());
        m_comparisonStatus->setText(comparison->statusText());
    }
    // Needed in both cases, since showing or hiding the box changes the height, and so does the
    // page change made by setMode.
    refit();
}

// On a refusal m_result is left as it was; no other method writes it, so a dialog cancelled before
// any accepted save gives none.
bool CloseShiftDialog::accepts()
{
    const CloseShiftForm::Outcome outcome = m_form.submit();
    if (const auto* refusal = std::get_if<CashRefusal>(&outcome)) {
        notifyError(refusal->title(), refusal->text());
        return false;
    }
    m_result = std::get<CloseShiftResult>(outcome);
    return true;
}

QCoro::Task<std::optional<CloseShiftResult>> CloseShiftDialog::ask(ShiftSummary summary, QWidget* parent)
{
    // The pointer turns null if the parent destroys the dialog while this coroutine is suspended.
    const QPointer<CloseShiftDialog> dialog = new CloseShiftDialog(std::move(summary), parent);
    // The dialog's result code is ignored; m_result alone tells a save from a cancel.
    co_return co_await runDialog(dialog, [](CloseShiftDialog& shown, int) { return shown.m_result; });
}

void CloseShiftDialog::refit()
{
    // The cached sizes must be dropped before fitToWindow measures, or the dialog would be fitted
    // to the previous page.
    m_pages->updateGeometry();
    m_column->invalidate();
    fitToWindow();
}

} // namespace zavod
