#pragma once

#include "cafe/incoming_call.h"
#include "core/ui/icons.h"

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QPlainTextEdit;

namespace zavod {

class AppButton;

// The ring animation of one popup: 1.6 s a cycle, six cycles from each (re)start; the header's
// phone and the avatar's rings follow its progress. Owned by the popup, released with it.
class IncomingCallPopupState : public QObject {
    Q_OBJECT
public:
    static constexpr int kCycleMs = 1600;
    static constexpr int kCycles = 6;

    explicit IncomingCallPopupState(QObject* parent = nullptr);
    // Restarts for a call of another id than the one shown so far.
    void showCall(const QString& callId);
    double progress() const;
    bool isRunning() const;

Q_SIGNALS:
    void progressed();

private:
    QVariantAnimation m_ring;
    QString m_callId;
};

// The animation as the avatar draws it.
struct IncomingCallProgress {
    double progress = 0;
    bool running = false;
};

// A green circle with the caller's initials, or a person for a caller who is not a customer,
// with rings pulsing outwards while the ring animation runs.
class IncomingCallAvatar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 112;
    IncomingCallAvatar(QString initials, IncomingCallPopupState& state, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_initials;
    IncomingCallPopupState& m_state;
};

// A small rounded label on the dark header; `highlighted` in amber.
class IncomingCallInfoChip : public QLabel {
    Q_OBJECT
public:
    explicit IncomingCallInfoChip(const QString& text, bool highlighted = false, QWidget* parent = nullptr);
};

// "+n calling" and one chip per waiting call; a chip shows that call.
class IncomingCallWaitingStrip : public QWidget {
    Q_OBJECT
public:
    IncomingCallWaitingStrip(const QList<IncomingCall>& waiting,
        std::function<void(const IncomingCall&)> switchTo, QWidget* parent = nullptr);
};

// The dark band at the top: the ringing phone, the title, the time and close; the waiting calls;
// the avatar, the caller, the number, the device and the customer's chips.
class IncomingCallPopup : public QFrame {
    Q_OBJECT
public:
    IncomingCallPopup(const IncomingCall& call, const QList<IncomingCall>& waiting,
        IncomingCallPopupState& state, std::function<void(const IncomingCall&)> switchTo,
        std::function<void()> close, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A section title of the popup's body: bold, muted.
class CallSectionTitle : public QLabel {
    Q_OBJECT
public:
    explicit CallSectionTitle(const QString& text, QWidget* parent = nullptr);
};

// One open order of the caller, with its continue button.
class CallOpenOrderTile : public QFrame {
    Q_OBJECT
public:
    CallOpenOrderTile(
        const Order& order, std::function<void()> onContinue, bool enabled, QWidget* parent = nullptr);
};

// One recent sale: its order type, when, and the total.
class CallRecentSaleLine : public QWidget {
    Q_OBJECT
public:
    explicit CallRecentSaleLine(const Sale& sale, QWidget* parent = nullptr);
};

// What the new-caller form has typed; kept by the popup across redraws, empty for a new popup.
struct NewCallerFormState {
    QString name;
    QString address;
    QString notes;
};

// Saving an unknown caller as a customer: the name (Enter saves), the address and notes, save.
class NewCallerForm : public QWidget {
    Q_OBJECT
public:
    using Save = std::function<void(const QString& name, const QString& address, const QString& notes)>;
    NewCallerForm(NewCallerFormState& state, bool busy, Save save, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }

private:
    QLineEdit* m_name;
    QPlainTextEdit* m_address;
    QPlainTextEdit* m_notes;
};

// A round button with its icon and the label under it (up to four lines, also the tooltip);
// tapping the label acts too. Larger and raised when emphasised; dimmed when disabled.
class CallActionButton : public QWidget {
    Q_OBJECT
public:
    CallActionButton(IconGlyph glyph, const QString& label, std::function<void()> action,
        bool emphasised = false, bool danger = false, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QString label() const { return m_label; }
    void trigger();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int circleSize() const { return m_emphasised ? 60 : 50; }
    IconGlyph m_glyph;
    QString m_label;
    std::function<void()> m_action;
    bool m_emphasised;
    bool m_danger;
};

} // namespace zavod
