/*
 * Shows when the running count began and how many lines it has, and offers the two ways to end it.
 * render() rewrites the summary whenever the current count or the line total changes. Both buttons
 * start a detached coroutine that first waits for a dialog and calls the controller only if the
 * user went through with it; the toolbar does not remove itself afterwards.
 */
#include "inventory/ui/stock_count_toolbar.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "inventory/inventory_controller.h"
#include "inventory/ui/complete_count_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kIconSize = 28;

} // namespace

StockCountToolbar::StockCountToolbar(InventoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    auto* icon = new GlyphView(
        IconGlyph::clipboard, kIconSize, [](const AppTheme& theme) { return theme.scheme.primary; });
    m_title = new QLabel(trKey(u"inventory.audit.inProgressTitle"_s));
    m_title->setFont(activeTheme().font(17, QFont::DemiBold));
    m_summary = new QLabel;
    m_summary->setFont(activeTheme().font(13));
    setStyleRole(m_summary, u"muted"_s);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(m_title);
    words->addWidget(m_summary);

    m_cancel = new AppButton(trKey(u"inventory.audit.toolbarCancel"_s), AppButtonVariant::text);
    m_cancel->setGlyph(IconGlyph::close);
    m_cancel->setOnPressed([this] { runDetached(u"StockCountToolbar.askCancel"_s, askCancel()); });
    m_complete = new AppButton(trKey(u"inventory.audit.toolbarComplete"_s), AppButtonVariant::primary);
    m_complete->setGlyph(IconGlyph::check);
    m_complete->setOnPressed([this] { runDetached(u"StockCountToolbar.askComplete"_s, askComplete()); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(12);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    // The texts take all the spare width, which pushes the two buttons to the far end of the row.
    row->addLayout(words, 1);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);
    row->addWidget(m_complete, 0, Qt::AlignVCenter);

    // Kept as a member because the subscriptions end when their notifiers are destroyed.
    m_watches
        = onAnyChange({&controller.counts.currentAudit, &controller.counts.linesTotal}, [this] { render(); });
    render();
}

void StockCountToolbar::render()
{
    if (!m_controller) {
        return;
    }
    const std::optional<InventoryAudit> audit = m_controller->counts.currentAudit.value();
    // The current count can become empty while the toolbar still exists, so the date is then left
    // blank instead of reading a missing value.
    const QString date = audit ? formatDateTime(audit->startedAt) : QString();
    m_summary->setText(trKey(u"inventory.audit.startedLines"_s,
        {{u"date"_s, date}, {u"count"_s, formatInteger(m_controller->counts.linesTotal.value())}}));
}

QCoro::Task<> StockCountToolbar::askCancel()
{
    // The toolbar can be destroyed while the dialog is open, so this guard is taken before the
    // wait and tested before any member is read.
    QPointer<StockCountToolbar> self(this);
    const bool confirmed = co_await confirmCancelCount(this);
    if (confirmed && stillAlive(self) && m_controller) {
        co_await m_controller->counts.cancelAudit();
    }
}

QCoro::Task<> StockCountToolbar::askComplete()
{
    QPointer<StockCountToolbar> self(this);
    const std::optional<bool> reconcile = co_await showCompleteCountDialog(this);
    // The answer has three outcomes, and the test is for its presence, not its value: none leaves
    // the count running, false completes it without reconciling, and true completes it with
    // reconciling.
    if (reconcile && stillAlive(self) && m_controller) {
        co_await m_controller->counts.completeAudit(*reconcile);
    }
}

} // namespace zavod
