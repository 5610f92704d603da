#pragma once

#include "core/dialog_service.h"
#include "core/ui/app_dialog.h"
#include "core/ui/icons.h"

#include <optional>

class QLabel;

namespace zavod {

class AppButton;
class GlyphView;

// The yes-or-no question asked before an action that changes or removes data.
class ConfirmDialog : public AppDialog {
    Q_OBJECT
public:
    ConfirmDialog(const ConfirmRequest& request, std::optional<IconGlyph> icon, QWidget* parent);

    AppButton* confirmButton() const { return m_confirm; }
    AppButton* cancelButton() const { return m_cancel; }
    GlyphView* icon() const { return m_icon; }

private:
    GlyphView* m_icon;
    AppButton* m_confirm;
    AppButton* m_cancel;
};

// Asks the question over `parent`'s window; true only when the confirm button was pressed.
// Closing the dialog any other way (Escape, the window going away) answers false.
QCoro::Task<bool> showConfirmDialog(
    QWidget* parent, ConfirmRequest request, std::optional<IconGlyph> icon = std::nullopt);

} // namespace zavod
