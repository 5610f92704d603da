/*
 * Asks what to do with unsaved cart lines and hands the answer to a coroutine. Cancel rejects the
 * dialog, while the other two buttons go through choose, which stores the answer and then accepts.
 * unsavedCartDialog awaits the close, reads the stored answer only after an accept, and then
 * disposes of the dialog.
 */
#include "cafe/ui/unsaved_cart_dialog.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {
constexpr int kIconSize = 22;
constexpr int kIconGap = 10;
} // namespace

UnsavedCartDialog::UnsavedCartDialog(int lineCount, QWidget* parent)
    : AppDialog(parent)
{
    const AppTheme& theme = activeTheme();
    const QString titleText = trKey(u"pos.cafe.unsavedTitle"_s);
    setWindowTitle(titleText);
    auto* icon
        = new GlyphView(IconGlyph::warning, kIconSize, [](const AppTheme& t) { return t.scheme.primary; });
    auto* title = new QLabel(titleText);
    title->setObjectName(u"unsavedCartTitle"_s);
    title->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    title->setWordWrap(true);
    // The title gets what the icon and the gap leave of the message width, 380 - 22 - 10 = 348, so
    // both rows are equally wide.
    title->setFixedWidth(kMessageWidth - kIconSize - kIconGap);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(kIconGap);
    titleRow->addWidget(icon, 0, Qt::AlignTop);
    titleRow->addWidget(title, 1);

    auto* message
        = new QLabel(trKey(u"pos.cafe.unsavedMessage"_s, {{u"count"_s, QString::number(lineCount)}}));
    message->setObjectName(u"unsavedCartMessage"_s);
    message->setFont(theme.font(theme.surfaces.dialogContentSize));
    message->setWordWrap(true);
    message->setFixedWidth(kMessageWidth);

    m_cancel = new AppButton(trKey(u"pos.cancel"_s), AppButtonVariant::text);
    m_discard = new AppButton(trKey(u"pos.cafe.unsavedDiscard"_s), AppButtonVariant::secondary);
    m_save = new AppButton(trKey(u"pos.cafe.unsavedSave"_s), AppButtonVariant::primary);
    m_cancel->setOnPressed([this] { reject(); });
    m_discard->setOnPressed([this] { choose(UnsavedSaleChoice::discard); });
    m_save->setOnPressed([this] { choose(UnsavedSaleChoice::save); });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_discard);
    buttons->addWidget(m_save);

    content()->addLayout(titleRow);
    content()->addSpacing(16);
    content()->addWidget(message);
    content()->addSpacing(24);
    content()->addLayout(buttons);
}

void UnsavedCartDialog::choose(UnsavedSaleChoice choice)
{
    // Stored before accept(), because closing the dialog lets the waiting coroutine go on to read
    // choice().
    m_choice = choice;
    accept();
}

QCoro::Task<std::optional<UnsavedSaleChoice>> unsavedCartDialog(int lineCount, QWidget* parent)
{
    // With no active window either, the parent stays null and the dialog is a top-level window of
    // its own.
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    // The parent can destroy the dialog while the coroutine is suspended; the QPointer then turns
    // null and the result stays empty, as for a cancel.
    const QPointer<UnsavedCartDialog> dialog = new UnsavedCartDialog(lineCount, parent);
    const int outcome = co_await awaitDialog(dialog.get());
    std::optional<UnsavedSaleChoice> choice;
    if (dialog) {
        if (outcome == QDialog::Accepted) {
            choice = dialog->choice();
        }
        // Deferred deletion, since the coroutine may be resumed from inside one of the dialog's
        // own signals.
        dialog->deleteLater();
    }
    co_return choice;
}

} // namespace zavod
