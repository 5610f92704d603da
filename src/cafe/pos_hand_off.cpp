/*
 * Prepares the hand-off of a café order to the selling screen. A caller counts the cart lines at
 * risk, asks what to do with them, and passes the answer on in the request given to openInPos().
 */
#include "cafe/pos_hand_off.h"

#include "cafe/pos_session_state.h"
#include "core/router.h"
#include "core/service_registry.h"

#include <QDebug>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

int pendingPosCartLineCount()
{
    // The live cart comes first, since the kept state describes the till as it was when last
    // closed.
    if (const LivePosCart* live = services().find<LivePosCart>()) {
        return live->unsavedCartLineCount();
    }
    if (const PosSessionState* kept = services().find<PosSessionState>()) {
        return kept->currentOrder ? 0 : int(kept->lines.size());
    }
    return 0;
}

QCoro::Task<std::optional<DraftAction>> askUnsavedCartAction(int lineCount, AskUnsavedCart ask)
{
    if (lineCount <= 0) {
        co_return DraftAction::keep;
    }
    // With lines at risk and no way to ask, the hand-off ends as if cancelled, so no line is
    // dropped unasked.
    if (!ask) {
        qWarning() << "askUnsavedCartAction: no unsaved-cart question to ask";
        co_return std::nullopt;
    }
    const std::optional<UnsavedSaleChoice> choice = co_await ask(lineCount);
    if (!choice) {
        co_return std::nullopt;
    }
    co_return *choice == UnsavedSaleChoice::save ? DraftAction::save : DraftAction::discard;
}

void openInPos(PosOpenRequest request)
{
    // Set before navigating, so the request is already waiting when the route opens.
    setPendingPosOpenRequest(std::move(request));
    const QString pos = u"/pos"_s;
    Router* router = services().find<Router>();
    if (!router || router->currentPath() == pos) {
        return;
    }
    router->replace(pos);
}

} // namespace zavod
