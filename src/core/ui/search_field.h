#pragma once

#include "core/debouncer.h"

#include <QLineEdit>

#include <optional>

class QAction;

namespace zavod {

// A one-line search box. It reports its trimmed text 300 ms after the last keystroke, at once
// on Enter (dropping the pending report) and at once, empty, when cleared with its clear button.
// Text written by the program with `setText` is not reported. Nothing is reported once the
// field is destroyed.
class SearchField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kQuietTime{300};

    explicit SearchField(QWidget* parent = nullptr);

    // Without a hint of the caller's the field shows the translation of "core.search.hint".
    void setHint(std::optional<QString> hint);
    bool isReportPending() const { return m_debouncer.isPending(); }
    // The clear button's action (visible while there is text).
    QAction* clearAction() const { return m_clear; }

Q_SIGNALS:
    void searchChanged(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void report();
    void retranslate();
    void refreshIcons();

    Debouncer m_debouncer{kQuietTime};
    QAction* m_searchIcon;
    QAction* m_clear;
    std::optional<QString> m_hint;
};

} // namespace zavod
