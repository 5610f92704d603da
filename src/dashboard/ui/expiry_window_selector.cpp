/*
 * Shows the current warning window as a chip and, when enabled, lets a click or key open a menu
 * for changing it. A chosen entry goes through onSelected, which either saves its value at once or
 * first asks for a number in a dialog. Both routes run as detached coroutines that hold their own
 * copy of the save function, so they can outlive the chip. The chip never updates its own days
 * after a save.
 */
#include "dashboard/ui/expiry_window_selector.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "dashboard/expiry_window_rules.h"
#include "dashboard/ui/expiry_days_dialog.h"
#include "products/expiry.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kIconSize = 16;

} // namespace

// A missing save function disables the chip too. The check reads the parameter before it is moved
// from, which relies on m_enabled being declared before m_save.
ExpiryWindowSelector::ExpiryWindowSelector(int days, bool enabled, Save save, QWidget* parent)
    : QWidget(parent)
    , m_days(days)
    , m_enabled(enabled && save)
    , m_save(std::move(save))
{
    const AppTheme& theme = activeTheme();
    setObjectName(u"expiryWindow"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QWidget#expiryWindow { border: 1px solid %1; border-radius: 8px; }"_s.arg(
        cssColor(theme.scheme.outlineVariant)));
    setToolTip(trKey(u"expiry.dashboard.windowTooltip"_s));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, m_enabled ? 6 : 10, 5);
    row->setSpacing(6);
    row->addWidget(new GlyphView(IconGlyph::calendar, kIconSize,
                       [](const AppTheme& current) { return current.scheme.onSurfaceVariant; }),
        0, Qt::AlignVCenter);
    m_label = new QLabel(trKey(u"expiry.dashboard.window"_s, {{u"window"_s, expiryDaysLabel(days)}}));
    m_label->setFont(theme.font(13, QFont::Medium));
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    if (m_enabled) {
        row->addWidget(new GlyphView(IconGlyph::chevronDown, kIconSize,
                           [](const AppTheme& current) { return current.scheme.onSurfaceVariant; }),
            0, Qt::AlignVCenter);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString ExpiryWindowSelector::text() const
{
    return m_label->text();
}

QMenu* ExpiryWindowSelector::buildMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    // Each action captures its own value, and with this widget as context the connection ends when
    // the chip is destroyed.
    const auto add = [this, menu, group](const QString& label, int value, bool checked) {
        QAction* action = menu->addAction(label);
        action->setCheckable(true);
        action->setChecked(checked);
        action->setData(value);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, value] { onSelected(value); });
    };
    for (const int days : kExpiryWindowChoices) {
        add(expiryDaysLabel(days), days, days == m_days);
    }
    menu->addSeparator();
    // The custom entry is checked when the current window is not one of the usual choices.
    add(trKey(u"expiry.dashboard.custom"_s), kCustomExpiryWindow, !kExpiryWindowChoices.contains(m_days));
    return menu;
}

void ExpiryWindowSelector::onSelected(int value)
{
    if (!m_enabled) {
        return;
    }
    if (value == kCustomExpiryWindow) {
        runDetached(u"ExpiryWindowSelector.pickCustomDays"_s, pickCustomDays());
        return;
    }
    // The function and the days are passed as parameters, which the coroutine frame copies.
    // Captures would live in the temporary lambda, which is gone once this statement ends.
    runDetached(u"ExpiryWindowSelector.save"_s,
        [](Save save, int days) -> QCoro::Task<> { co_await save(days); }(m_save, value));
}

QCoro::Task<> ExpiryWindowSelector::pickCustomDays()
{
    // Copied before the first suspension, because members may not be read after the dialog
    // returns.
    const Save save = m_save;
    const std::optional<int> days = co_await ExpiryDaysDialog::ask(m_days, window());
    if (!days || !save) {
        co_return;
    }
    // The card may have been rebuilt while the dialog was open; the save goes on without it.
    co_await save(*days);
}

void ExpiryWindowSelector::openMenu()
{
    // The menu deletes itself on closing, which clears this QPointer, so a second menu cannot open
    // while one still exists.
    if (!m_enabled || m_menu) {
        return;
    }
    QMenu* menu = buildMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Right-to-left, the right edges line up: a chip 150 wide with a menu 200 wide gives x = -50.
    const int x = rtl ? width() - menu->sizeHint().width() : 0;
    menu->popup(mapToGlobal(QPoint(x, height() + 4)));
}

void ExpiryWindowSelector::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        openMenu();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ExpiryWindowSelector::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openMenu();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace zavod
