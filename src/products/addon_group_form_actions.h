#pragma once

#include "products/addon_group.h"
#include "products/addon_repository.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

namespace zavod {

// How an open add-on group form stores its group. The form calls `save` only while `context`
// lives: a form that outlived the screen that opened it does not save. An empty one (no
// context) is a form with nothing behind it.
struct AddonGroupFormActions {
    // Never throws; the result holds the stored group or the message to show.
    using Save = std::function<QCoro::Task<AddonGroupSaveResult>(AddonGroupInput input)>;

    QPointer<QObject> context;
    Save save;
};

} // namespace zavod
