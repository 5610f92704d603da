/*
 * Lays out the expiry summary from top to bottom: title, one line per status that has products, a
 * closing message and the buttons. The constructor takes all it needs from the Content passed in
 * and does not follow later changes of the counts. Each line's text is also stored in m_lines as
 * it is created. Every button closes the dialog, "later" by rejecting and the view buttons by
 * accepting before their action runs.
 */
#include "dashboard/ui/expiry_alert_dialog.h"

#include "core/formatting.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "products/expiry.h"
#include "products/ui/expiry_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kTitleIconSize = 24;
constexpr int kLineIconSize = 20;

// The returned layout has no parent yet; the caller must add it to another layout, which takes it
// and its widgets over. The status is captured by value because the colour function is kept by the
// icon after this function has returned.
QHBoxLayout* statusLine(ExpiryStatus status, const QString& text)
{
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(
        new GlyphView(status == ExpiryStatus::expired ? IconGlyph::warning : IconGlyph::clock, kLineIconSize,
            [status](const AppTheme& current) { return expiryStatusColor(status, current); }),
        0, Qt::AlignVCenter);
    auto* label = new QLabel(text);
    label->setFont(activeTheme().font(14, QFont::Medium));
    label->setWordWrap(true);
    line->addWidget(label, 1);
    return line;
}

} // namespace

ExpiryAlertDialog::ExpiryAlertDialog(Content summary, QWidget* parent)
    : AppDialog(parent)
{
    const AppTheme& theme = activeTheme();
    const QString titleText = trKey(u"expiry.alert.title"_s);
    setWindowTitle(titleText);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(new GlyphView(IconGlyph::warning, kTitleIconSize,
                            [](const AppTheme& current) { return current.scheme.error; }),
        0, Qt::AlignVCenter);
    auto* title = new QLabel(titleText);
    title->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    titleRow->addWidget(title, 1);
    content()->addLayout(titleRow);
    content()->addSpacing(16);

    auto* body = new QWidget;
    body->setFixedWidth(kContentWidth);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // A count of 0 gets no line. With 3 expired and 0 expiring products, m_lines ends up with two
    // entries: the expired line and the message.
    if (summary.expiredCount > 0) {
        // The count goes in twice: as a number to choose the plural form and as formatted text to
        // be displayed.
        m_lines << trPlural(
            u"expiry.alert.expired"_s, summary.expiredCount, {}, formatInteger(summary.expiredCount));
        column->addLayout(statusLine(ExpiryStatus::expired, m_lines.last()));
    }
    if (summary.expiringCount > 0) {
        m_lines << trPlural(u"expiry.alert.soon"_s, summary.expiringCount,
            {{u"window"_s, expiryDaysLabel(summary.windowDays)}}, formatInteger(summary.expiringCount));
        column->addLayout(statusLine(ExpiryStatus::soon, m_lines.last()));
    }
    m_lines << trKey(u"expiry.alert.message"_s);
    auto* message = new QLabel(m_lines.last());
    message->setFont(theme.font(theme.surfaces.dialogContentSize));
    message->setWordWrap(true);
    setStyleRole(message, u"muted"_s);
    column->addSpacing(4);
    column->addWidget(message);
    content()->addWidget(body);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_later = new AppButton(trKey(u"expiry.alert.later"_s), AppButtonVariant::text);
    m_later->setOnPressed([this] { reject(); });
    buttons->addWidget(m_later);
    // A view button needs both products to show and an action to run. This is worked out before
    // either button is built because the other button's style depends on it.
    const bool showsExpired = summary.expiredCount > 0 && summary.viewExpired;
    if (summary.expiringCount > 0 && summary.viewSoon) {
        // Keeps a single primary button: with both present, the expired one is primary and this
        // one secondary; alone, this one is primary.
        m_viewSoon = actionButton(trKey(u"expiry.alert.viewSoon"_s),
            showsExpired ? AppButtonVariant::secondary : AppButtonVariant::primary, summary.viewSoon);
        buttons->addWidget(m_viewSoon);
    }
    if (showsExpired) {
        m_viewExpired = actionButton(
            trKey(u"expiry.alert.viewExpired"_s), AppButtonVariant::primary, summary.viewExpired);
        buttons->addWidget(m_viewExpired);
    }
    content()->addSpacing(24);
    content()->addLayout(buttons);
}

// Both view buttons are made here so that they share the same order of closing and running. The
// button keeps the action for its own lifetime.
AppButton* ExpiryAlertDialog::actionButton(
    const QString& label, AppButtonVariant variant, std::function<void()> action)
{
    auto* button = new AppButton(label, variant);
    button->setOnPressed([this, action = std::move(action)] {
        // Closed first: the products screen replaces the dashboard this dialog sits on. The
        // action is copied because closing may let the dialog's owner delete it.
        const std::function<void()> run = action;
        accept();
        run();
    });
    return button;
}

} // namespace zavod
