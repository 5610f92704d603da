#pragma once

#include "cafe/cafe_dialogs.h"
#include "core/ui/app_dialog.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace zavod {

class AppButton;

// Asks what becomes of the cart's unsaved lines before the till takes another order: "Cancel"
// (or Escape) closes it with no answer, "Discard" with discard, "Save order" with save. A click
// outside does nothing.
class UnsavedCartDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMessageWidth = 380;

    UnsavedCartDialog(int lineCount, QWidget* parent);

    AppButton* cancelButton() const { return m_cancel; }
    AppButton* discardButton() const { return m_discard; }
    AppButton* saveButton() const { return m_save; }
    // The answer once the dialog closed with one.
    std::optional<UnsavedSaleChoice> choice() const { return m_choice; }

private:
    void choose(UnsavedSaleChoice choice);

    AppButton* m_cancel;
    AppButton* m_discard;
    AppButton* m_save;
    std::optional<UnsavedSaleChoice> m_choice;
};

// Shows the question over the active window; the answer, or nothing when cancelled.
QCoro::Task<std::optional<UnsavedSaleChoice>> unsavedCartDialog(int lineCount, QWidget* parent = nullptr);

} // namespace zavod
