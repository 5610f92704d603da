/*
 * Builds a dialog that explains how to connect a waiter's phone: a title row, the QR card, three
 * numbered steps and a close button. The steps are plain rows made by a local helper, and the card
 * alone gets the refresh interval. Callers normally go through open, which adds the window
 * behaviour that the constructor leaves out.
 */
#include "cafe/ui/waiter_connect_dialog.h"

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

constexpr int kWidth = 420;
constexpr int kStepNumberSize = 24;

// Makes one row of number and text. It has no parent until the caller adds it to a layout.
QWidget* step(int number, const QString& text)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* circle = new QLabel(QString::number(number));
    circle->setFixedSize(kStepNumberSize, kStepNumberSize);
    circle->setAlignment(Qt::AlignCenter);
    circle->setFont(activeTheme().font(12, QFont::Bold));
    // A radius of half the side turns the square label into a circle: 24 / 2 = 12.
    circle->setStyleSheet(u"QLabel { border-radius: %1px; background: %2; color: %3; }"_s.arg(
        QString::number(kStepNumberSize / 2), cssColor(activeTheme().scheme.primaryContainer),
        cssColor(activeTheme().scheme.onPrimaryContainer)));
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(activeTheme().font(13));
    // Top alignment keeps the number beside the first line when the text wraps.
    line->addWidget(circle, 0, Qt::AlignTop);
    line->addWidget(label, 1);
    return row;
}

} // namespace

WaiterConnectDialog::WaiterConnectDialog(QWidget* parent, std::chrono::milliseconds refreshEvery)
    : AppDialog(parent)
{
    setFixedWidth(kWidth);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(
        new GlyphView(IconGlyph::dialpad, 24, [](const AppTheme& theme) { return theme.scheme.primary; }));
    auto* title = new QLabel(trKey(u"waiters.connectPhoneTitle"_s));
    title->setFont(activeTheme().font(activeTheme().surfaces.dialogTitleSize, QFont::DemiBold));
    title->setWordWrap(true);
    head->addWidget(title, 1);

    m_card = new LanQrCard(LanQrTarget::waiter, kCodeSize, nullptr, refreshEvery);

    QVBoxLayout* column = content();
    column->setSpacing(14);
    column->addLayout(head);
    column->addWidget(m_card);
    column->addWidget(step(1, trKey(u"waiters.connectStep1"_s)));
    column->addWidget(step(2, trKey(u"waiters.connectStep2"_s)));
    column->addWidget(step(3, trKey(u"waiters.connectStep3"_s)));
    m_close = new AppButton(trKey(u"waiters.close"_s), AppButtonVariant::text);
    m_close->setOnPressed([this] { accept(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    column->addLayout(buttons);
}

// Returns at once without waiting for the dialog. The returned pointer is valid only until the
// dialog closes, so a caller that keeps it needs a QPointer.
WaiterConnectDialog* WaiterConnectDialog::open(QWidget* parent)
{
    auto* dialog = new WaiterConnectDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Blocks only the parent's window, not the whole application. Modality has to be set before
    // show() to take effect.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    return dialog;
}

} // namespace zavod
