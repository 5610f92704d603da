#pragma once

#include "core/ui/labeled_field.h"

#include <functional>

namespace zavod {

// The quantity input of the stock action forms: one line that admits only the digits 0 to 9 and
// ".", with a decimal keyboard where the platform has one. Reports typing and Enter.
class QuantityField : public LabeledField {
    Q_OBJECT
public:
    // `label` is already translated; with `focusOnShow` the field takes the focus when it appears.
    explicit QuantityField(const QString& label, bool focusOnShow = false, QWidget* parent = nullptr);

    void setOnChanged(std::function<void(const QString&)> changed) { m_changed = std::move(changed); }
    void setOnSubmitted(std::function<void()> submitted) { m_submitted = std::move(submitted); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<void(const QString&)> m_changed;
    std::function<void()> m_submitted;
    bool m_focusOnShow;
};

} // namespace zavod
