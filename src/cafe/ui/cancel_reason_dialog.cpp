/*
 * Asks for the reason an order is cancelled and hands it back through a coroutine. The constructor
 * builds only the parts the given texts call for, submit() stores the trimmed reason and accepts,
 * and runCancelReasonDialog() turns the way the dialog ended into an optional string.
 * askCancelReason() is the short way in: it picks a parent, creates the dialog and pauses the
 * scanner.
 */
#include "cafe/ui/cancel_reason_dialog.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/glyph_view.h"
#include "core/ui/labeled_field.h"
#include "core/ui/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

CancelReasonTexts CancelReasonTexts::ordersScreen()
{
    CancelReasonTexts texts;
    texts.title = trKey(u"tables.cancelOrder"_s);
    texts.fieldLabel = trKey(u"tables.cancelReason"_s);
    texts.keepLabel = trKey(u"tables.keepOrder"_s);
    texts.confirmLabel = trKey(u"tables.cancelOrder"_s);
    return texts;
}

CancelReasonDialog::CancelReasonDialog(QWidget* parent, const CancelReasonTexts& texts)
    : AppDialog(parent)
    , m_texts(texts)
{
    const AppTheme& theme = activeTheme();
    setWindowTitle(texts.title);
    auto* title = new QLabel(texts.title);
    title->setObjectName(u"cancelReasonTitle"_s);
    title->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    if (texts.warningIcon) {
        auto* heading = new QHBoxLayout;
        heading->setSpacing(10);
        heading->addWidget(
            new GlyphView(IconGlyph::block, 24, [](const AppTheme& t) { return t.scheme.error; }));
        heading->addWidget(title, 1);
        content()->addLayout(heading);
    } else {
        content()->addWidget(title);
    }
    if (!texts.message.isEmpty()) {
        content()->addSpacing(12);
        auto* message = new QLabel(texts.message);
        message->setObjectName(u"cancelReasonMessage"_s);
        message->setWordWrap(true);
        message->setFixedWidth(texts.fieldWidth);
        message->setFont(theme.font(theme.surfaces.dialogContentSize));
        content()->addWidget(message);
    }
    content()->addSpacing(16);

    m_reason = new LabeledField(texts.fieldLabel);
    m_reason->setFixedWidth(texts.fieldWidth);
    m_reason->setDirectionFollowsText(true);
    content()->addWidget(m_reason);
    // submit() sets an error only when this text exists, so only then is there one to clear. The
    // first edit after a failed attempt removes it.
    if (!texts.requiredError.isEmpty()) {
        connect(m_reason, &LabeledField::textEdited, this, [this] { m_reason->setError(std::nullopt); });
    }

    const Buttons buttons = addButtons(texts.keepLabel, texts.confirmLabel, AppButtonVariant::danger, 24);
    m_keep = buttons.cancel;
    m_cancelOrder = buttons.confirm;
    m_cancelOrder->setOnPressed([this] { submit(); });
}

void CancelReasonDialog::showEvent(QShowEvent* event)
{
    AppDialog::showEvent(event);
    // Focus is set on each show, after the base class has handled the event, so typing goes
    // straight into the reason.
    m_reason->lineEdit()->setFocus(Qt::OtherFocusReason);
}

void CancelReasonDialog::keyPressEvent(QKeyEvent* event)
{
    // A key that pressed the button stops here; passing it on would let the base class act on it a
    // second time.
    if (clickOnEnter(*m_cancelOrder, event)) {
        return;
    }
    AppDialog::keyPressEvent(event);
}

void CancelReasonDialog::submit()
{
    const QString reason = m_reason->text().trimmed();
    // Three spaces trim to an empty string and count as blank: the dialog stays open and focus
    // returns to the field.
    if (reason.isEmpty()) {
        if (!m_texts.requiredError.isEmpty()) {
            m_reason->setError(m_texts.requiredError);
        }
        m_reason->lineEdit()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Stored before accept(), because the reason is read as soon as the dialog has ended as
    // accepted.
    m_result = reason;
    accept();
}

QCoro::Task<std::optional<QString>> runCancelReasonDialog(
    CancelReasonDialog* dialog, ScannerWhileOpen scanner)
{
    // The field goes with the dialog, so the reason is read before it is deleted.
    co_return co_await runDialog(
        QPointer<CancelReasonDialog>(dialog),
        [](CancelReasonDialog& shown, int code) {
            // Any other code means the order is kept and gives nothing.
            return code == QDialog::Accepted ? shown.reason() : std::nullopt;
        },
        scanner);
}

QCoro::Task<std::optional<QString>> askCancelReason(QWidget* parent)
{
    // activeWindow() is itself null when no window of the application has the focus; the dialog
    // then has no parent.
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    auto* dialog = new CancelReasonDialog(parent);
    co_return co_await runCancelReasonDialog(dialog, ScannerWhileOpen::paused);
}

} // namespace zavod
