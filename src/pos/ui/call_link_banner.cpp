/*
 * Shows the till's pending call as a single row and rebuilds that row whenever the call or the
 * picked customer changes. The property notifiers only queue rebuild(), which drops the old
 * content widget and, while a call is pending, fills a new one from the controller's current
 * values. The close button just clears pendingCall, and the row then disappears along the same
 * path. The controller is held weakly, so the methods check it before they read or write it.
 */
#include "pos/ui/call_link_banner.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "core/ui/tooltip_icon_button.h"
#include "customers/ui/customer_history_dialog.h"
#include "pos/pos_controller.h"
#include "pos/ui/till_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QColor kCallGreen(0x2e, 0x9e, 0x5b);

// A customer picked on the till wins over the one the call came with. The result is empty when
// nobody is picked and there is either no call or a call without a customer.
std::optional<Customer> bannerCustomer(const PosController& controller)
{
    if (std::optional<Customer> picked = controller.customer.value()) {
        return picked;
    }
    const std::optional<IncomingCall> call = controller.pendingCall.value();
    return call ? call->customer : std::nullopt;
}

} // namespace

CallLinkBanner::CallLinkBanner(PosController& controller, QWidget* parent)
    : QFrame(parent)
    , m_controller(&controller)
{
    setObjectName(u"callLinkBanner"_s);
    setStyleSheet(
        u"#callLinkBanner { background: rgba(46,158,91,0.10); border: 1px solid rgba(46,158,91,0.45);"
        u" border-radius: 10px; }"_s);
    // Queued, so that the row is not replaced in the middle of the change itself, for example
    // while the click on its own close button is still being handled.
    const auto changed
        = [this] { QMetaObject::invokeMethod(this, &CallLinkBanner::rebuild, Qt::QueuedConnection); };
    // A notifier stops reporting once it is destroyed, so both are kept for the banner's lifetime.
    m_watches.push_back(controller.pendingCall.addNotifier(changed));
    m_watches.push_back(controller.customer.addNotifier(changed));
    auto* frame = new QHBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    // The notifiers report later changes only, so the first state is drawn directly.
    rebuild();
}

QString CallLinkBanner::summary() const
{
    if (!m_controller) {
        return {};
    }
    const std::optional<Customer> customer = bannerCustomer(*m_controller);
    if (!customer) {
        return trKey(u"pos.cafe.newCaller"_s);
    }
    const std::optional<IncomingCall> call = m_controller->pendingCall.value();
    return trKey(u"pos.cafe.callerSummary"_s,
        {{u"name"_s, customer->name}, {u"count"_s, formatInteger(call ? call->salesCount : 0)}});
}

void CallLinkBanner::hideCall()
{
    if (m_controller) {
        m_controller->pendingCall = std::nullopt;
    }
}

void CallLinkBanner::rebuild()
{
    if (m_content) {
        // deleteLater() acts only when control is back in the event loop; hiding the old row now
        // keeps it from showing beside the new one.
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    if (!m_controller) {
        return;
    }
    const std::optional<IncomingCall> call = m_controller->pendingCall.value();
    if (!call) {
        return;
    }
    m_content = new QWidget;
    layout()->addWidget(m_content);
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(10, 8, 6, 8);
    row->setSpacing(8);
    row->addWidget(
        new GlyphView(IconGlyph::dialpad, 18, [](const AppTheme&) { return kCallGreen; }), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* number = new QLabel(ltrIsolate(formatPhone(call->phone)));
    number->setObjectName(u"callLinkNumber"_s);
    number->setFont(till::font(13.5, QFont::Bold));
    texts->addWidget(number);
    auto* who = new QLabel(summary());
    who->setObjectName(u"callLinkSummary"_s);
    who->setFont(till::font(12.5));
    who->setWordWrap(true);
    // Two lines at most.
    who->setMaximumHeight(2 * QFontMetrics(who->font()).lineSpacing() + 2);
    texts->addWidget(who);
    row->addLayout(texts, 1);
    if (const std::optional<Customer> customer = bannerCustomer(*m_controller)) {
        auto* history = new AppButton(trKey(u"pos.cafe.history"_s), AppButtonVariant::text);
        history->setObjectName(u"callLinkHistory"_s);
        QPointer<CallLinkBanner> self(this);
        // The customer is copied, so the history opened is that of the person this row names, even
        // if another is picked before the row is rebuilt.
        history->setOnPressed([self, shown = *customer] {
            if (self) {
                runDetached(u"CallLinkBanner.history"_s, showCustomerHistory(shown, self));
            }
        });
        row->addWidget(history, 0, Qt::AlignVCenter);
    }
    auto* close = new TooltipIconButton(IconGlyph::close, trKey(u"pos.cafe.hideCall"_s));
    close->setObjectName(u"callLinkHide"_s);
    close->setAction([this] { hideCall(); });
    row->addWidget(close, 0, Qt::AlignTop);
}

} // namespace zavod
