#pragma once

#include "core/icon_glyph.h"

#include <QSize>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace zavod {

class AppButton;

// The header row of the till's café list dialogs: an icon in the primary colour, the title, and
// a text button "pos.cancel" with a close icon that runs `onCancel`.
struct CafeListDialogHeader {
    QWidget* row = nullptr;
    QLabel* title = nullptr;
    AppButton* cancel = nullptr;
};
CafeListDialogHeader cafeListDialogHeader(
    IconGlyph glyph, const QString& title, std::function<void()> onCancel);

// The size a dialog of at most `limit` may take over `parent`'s window, leaving a margin around
// it; `limit` itself without a parent.
QSize dialogRoomOver(const QWidget* parent, QSize limit);

} // namespace zavod
