#include "cafe/ui/cancel_reason_dialog.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "core/ui/theme.h"
#include "pos/scanner_pause.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

CancelReasonDialog::CancelReasonDialog(QWidget* parent)
    : AppDialog(parent)
{
    const AppTheme& theme = activeTheme();
    const QString titleText = trKey(u"tables.cancelOrder"_s);
    setWindowTitle(titleText);
    auto* title = new QLabel(titleText);
    title->setObjectName(u"cancelReasonTitle"_s);
    title->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    content()->addWidget(title);
    content()->addSpacing(16);

    m_reason = new LabeledField(trKey(u"tables.cancelReason"_s));
    m_reason->setFixedWidth(kFieldWidth);
    m_reason->setDirectionFollowsText(true);
    content()->addWidget(m_reason);

    const Buttons buttons = addButtons(
        trKey(u"tables.keepOrder"_s), trKey(u"tables.cancelOrder"_s), AppButtonVariant::danger, 24);
    m_keep = buttons.cancel;
    m_cancelOrder = buttons.confirm;
    m_cancelOrder->setOnPressed([this] { submit(); });
}

void CancelReasonDialog::showEvent(QShowEvent* event)
{
    AppDialog::showEvent(event);
    m_reason->lineEdit()->setFocus(Qt::OtherFocusReason);
}

void CancelReasonDialog::keyPressEvent(QKeyEvent* event)
{
    if (clickOnEnter(*m_cancelOrder, event)) {
        return;
    }
    AppDialog::keyPressEvent(event);
}

void CancelReasonDialog::submit()
{
    const QString reason = m_reason->text().trimmed();
    if (reason.isEmpty()) {
        m_reason->lineEdit()->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_result = reason;
    accept();
}

QCoro::Task<std::optional<QString>> askCancelReason(QWidget* parent)
{
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    const QPointer<CancelReasonDialog> dialog = new CancelReasonDialog(parent);
    const QPointer<ScannerInputService> scanner = pauseScanner();
    const int outcome = co_await awaitDialog(dialog.get());
    resumeScanner(scanner);
    std::optional<QString> reason;
    if (dialog) {
        if (outcome == QDialog::Accepted) {
            reason = dialog->reason();
        }
        // The field goes with the dialog.
        dialog->deleteLater();
    }
    co_return reason;
}

} // namespace zavod
