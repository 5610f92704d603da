/*
 * Asks for the opening cash in one of two ways and returns the accepted amount. Both the typed
 * text and the counted notes flow into m_form, which also holds the chosen mode and decides on
 * submit. setMode() keeps the form, the segmented choice and the visible page in step, and
 * accepts() turns the form's outcome into either an error message or m_result. ask() runs the
 * whole dialog and hands m_result to the awaiting caller.
 */
#include "shifts/ui/opening_cash_dialog.h"

#include "core/notify.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/labeled_field.h"
#include "core/ui/segmented_choice.h"
#include "core/ui/theme.h"
#include "shifts/ui/cash_amount_field.h"
#include "shifts/ui/denomination_counter.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

OpeningCashDialog::OpeningCashDialog(QWidget* parent)
    : FormDialog(trKey(u"shifts.openShift"_s), parent)
{
    m_column = addForm(kContentWidth, 16);
    auto* intro = new QLabel(trKey(u"shifts.openDialogIntro"_s));
    intro->setWordWrap(true);
    setStyleRole(intro, u"muted"_s);
    m_column->addWidget(intro);

    m_mode = new SegmentedChoice({{trKey(u"shifts.enterAmount"_s), IconGlyph::edit},
        {trKey(u"shifts.countDrawer"_s), IconGlyph::dialpad}});
    // The choice's index follows the order of its two options above: 0 is the typed amount, 1 the
    // count.
    connect(m_mode, &SegmentedChoice::chosen, this,
        [this](int index) { setMode(index == 0 ? CashEntryMode::amount : CashEntryMode::count); });
    m_column->addWidget(m_mode);

    m_pages = new QStackedWidget;
    m_amount = registerField(u"amount"_s, makeCashAmountField(trKey(u"shifts.openingCash"_s)));
    connect(m_amount, &LabeledField::textEdited, this,
        [this](const QString& text) { m_form.cash().setAmountText(text); });
    auto* amountPage = new QWidget;
    auto* amountColumn = new QVBoxLayout(amountPage);
    amountColumn->setContentsMargins(0, 0, 0, 0);
    amountColumn->addWidget(m_amount);
    amountColumn->addStretch();
    m_pages->addWidget(amountPage);
    // The callback reads m_counter, which is assigned only once the constructor has returned, so
    // it depends on the first total being reported after that.
    m_counter = new DenominationCounter(
        [this](qint64 total) { m_form.cash().setCounted(total, m_counter->state().counts()); });
    m_pages->addWidget(m_counter);
    m_column->addWidget(m_pages);

    addButtonRow(trKey(u"shifts.openShift"_s), trKey(u"shifts.cancel"_s));
    // The save hook takes a coroutine, so the synchronous check is wrapped in one.
    setSave(this, [this]() -> QCoro::Task<bool> { co_return accepts(); });
    // Comes last because setMode() uses the form, the choice, both pages and the amount field.
    setMode(CashEntryMode::amount);
}

void OpeningCashDialog::setMode(CashEntryMode mode)
{
    m_form.cash().setMode(mode);
    m_mode->setCurrentIndex(mode == CashEntryMode::amount ? 0 : 1);
    m_pages->setCurrentWidget(mode == CashEntryMode::amount ? m_pages->widget(0) : m_counter);
    if (mode == CashEntryMode::amount) {
        m_amount->lineEdit()->setFocus(Qt::OtherFocusReason);
    }
    // The stack sizes to its current page, not to the tallest.
    for (int i = 0; i < m_pages->count(); ++i) {
        // A stacked layout takes the largest hint of its pages, but counts a page with an Ignored
        // policy as zero in that direction. Every page is set on each switch, so the one coming
        // back regains its Preferred policy.
        m_pages->widget(i)->setSizePolicy(QSizePolicy::Preferred,
            m_pages->widget(i) == m_pages->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    // Must follow the policy changes, or the dialog would be measured with the page just left.
    refit();
}

bool OpeningCashDialog::accepts()
{
    const OpeningCashForm::Outcome outcome = m_form.submit();
    // The outcome holds either a refusal or the amount. On a refusal m_result stays untouched, so
    // a dialog cancelled afterwards still yields none.
    if (const auto* refusal = std::get_if<CashRefusal>(&outcome)) {
        notifyError(refusal->title(), refusal->text());
        return false;
    }
    m_result = std::get<qint64>(outcome);
    return true;
}

QCoro::Task<std::optional<qint64>> OpeningCashDialog::ask(QWidget* parent)
{
    const QPointer<OpeningCashDialog> dialog = new OpeningCashDialog(parent);
    co_return co_await runDialog(dialog, [](OpeningCashDialog& shown, int) { return shown.m_result; });
}

void OpeningCashDialog::refit()
{
    m_pages->updateGeometry();
    m_column->invalidate();
    fitToWindow();
}

} // namespace zavod
