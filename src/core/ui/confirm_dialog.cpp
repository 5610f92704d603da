/*
 * Builds a question dialog from a request and turns its result code into a yes or no. The
 * request's danger flag picks the default icon, the icon's colour and the confirm button's
 * variant. `showConfirmDialog` creates the dialog, suspends until it has ended and schedules its
 * deletion.
 */
#include "core/ui/confirm_dialog.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {
constexpr int kIconSize = 22;
constexpr int kMessageWidth = 420;
constexpr int kMinimumWidth = 300;
} // namespace

ConfirmDialog::ConfirmDialog(const ConfirmRequest& request, std::optional<IconGlyph> icon, QWidget* parent)
    : AppDialog(parent)
{
    const AppTheme& theme = activeTheme();
    setWindowTitle(request.title);
    const bool danger = request.danger;
    // An icon from the caller replaces the default glyph but still takes its colour from the
    // danger flag.
    m_icon = new GlyphView(icon.value_or(danger ? IconGlyph::warning : IconGlyph::help), kIconSize,
        [danger](const AppTheme& t) { return danger ? t.scheme.error : t.scheme.primary; });
    // The question mark reads the other way round in Arabic.
    m_icon->setMirroredInRtl(!danger && !icon);
    auto* title = new QLabel(request.title);
    title->setObjectName(u"confirmTitle"_s);
    title->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    title->setWordWrap(true);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(m_icon, 0, Qt::AlignTop);
    titleRow->addWidget(title, 1);

    auto* message = new QLabel(request.message);
    message->setObjectName(u"confirmMessage"_s);
    message->setFont(theme.font(theme.surfaces.dialogContentSize));
    message->setWordWrap(true);
    // A wrapping label has no width of its own: give it the text's natural width, at most 420.
    const int natural = qMax(QFontMetrics(message->font()).horizontalAdvance(request.message),
        QFontMetrics(title->font()).horizontalAdvance(request.title) + kIconSize + 10);
    // The 2 extra pixels leave a little room beyond the measured text. A natural width of 200
    // becomes 300, 350 becomes 352 and 600 becomes 420, where the text wraps.
    const int width = qBound(kMinimumWidth, natural + 2, kMessageWidth);
    message->setFixedWidth(width);
    // The title shares its row with the icon and the gap of 10, so a width of 352 leaves it 320.
    title->setFixedWidth(width - kIconSize - 10);

    content()->addLayout(titleRow);
    content()->addSpacing(16);
    content()->addWidget(message);
    const Buttons buttons = addButtons(request.cancelLabel.value_or(trKey(u"core.action.cancel"_s)),
        request.confirmLabel, danger ? AppButtonVariant::danger : AppButtonVariant::primary, 24);
    m_cancel = buttons.cancel;
    m_confirm = buttons.confirm;
}

QCoro::Task<bool> showConfirmDialog(QWidget* parent, ConfirmRequest request, std::optional<IconGlyph> icon)
{
    // The dialog may be destroyed while this coroutine is suspended; the guarded pointer then
    // turns null and the deletion is skipped.
    QPointer<QDialog> dialog = new ConfirmDialog(request, icon, parent);
    const int result = co_await awaitDialog(dialog);
    if (dialog) {
        dialog->deleteLater();
    }
    co_return result == QDialog::Accepted;
}

} // namespace zavod
