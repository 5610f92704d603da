#pragma once

#include <QObject>

class QLineEdit;

namespace zavod {

// Keeps an empty line edit's caret on the side its placeholder sits. A line edit takes its text
// direction from its content, and an empty one falls back to the keyboard's direction, so in a
// right-to-left screen its caret blinks at the left while the placeholder reads at the right.
// While the field is empty and right to left, it is aligned to the right outright; once text is
// typed the content decides again. Fields the program aligned itself are left alone. The
// program's style attaches one to every line edit.
class EmptyFieldAlignment : public QObject {
    Q_OBJECT
public:
    // Attaches to `edit` once (a second call does nothing) and aligns it now.
    static void attach(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EmptyFieldAlignment(QLineEdit* edit);
    void update();

    QLineEdit* m_edit;
    bool m_aligned = false;
};

} // namespace zavod
