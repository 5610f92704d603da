#pragma once

#include <QObject>
#include <QProperty>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

namespace zavod {

// One key event as the scanner detector reads it: its kind, whether it is Enter (main or keypad),
// the text it types (empty for keys that type nothing), and enough of the key to hand it on again
// unchanged. `endsBurst` marks keys that act without typing (Backspace, arrows, Tab): what a
// burst held back must reach the field before them. Modifier keys leave it false.
struct ScanKey {
    enum class Kind { down, repeat, up };
    Kind kind = Kind::down;
    bool isEnter = false;
    QString text;
    bool endsBurst = false;
    int key = 0;
    Qt::KeyboardModifiers modifiers{};
};

// Tells barcode-scanner bursts from human typing by their speed: characters less than 100 ms apart
// closed by Enter, at least 4 of them, make one code. The first character of a burst still reaches
// the focused field; the rest, and the closing Enter, are held back. A burst that ends any other
// way (a pause of 100 ms, another key, a pause of the detector) is no code: its held keys are
// handed back through `heldKeysReleased`, in order, for the field they were meant for.
// Long-lived; UI thread only.
class ScannerInputService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kBurstGapMs = 100;
    static constexpr int kMinimumCodeLength = 4;
    static constexpr qint64 kRepeatWindowMs = 1000;

    ScannerInputService();

    QCoro::Task<> init() { co_return; }

    // True when the event is consumed and must not reach the focused control.
    bool handleKey(const ScanKey& key);

    // Set while a dialog with text fields is open: every key then passes untouched. Pauses nest,
    // as dialogs opened from dialogs do: the detector stays paused until every hold is released.
    bool paused() const { return m_holds > 0; }
    void holdPause();
    void releasePause()
    {
        if (m_holds > 0) {
            --m_holds;
        }
    }

    // Ends a burst in progress as no code: its held keys are released. For keys that go where no
    // scan is read (another field took the focus).
    void endBurst();

    // Drops repeated reads of one code within a second (scanners that keep reading).
    QProperty<bool> continuousMode{false};

    // Digits for in-store barcodes are drawn from here.
    QRandomGenerator& random() { return m_random; }

    // The text a key adds to the buffer: only printable characters (no control codes, no DEL).
    static QString printableCharacterOf(const ScanKey& key);

Q_SIGNALS:
    void codeScanned(const QString& code);
    // Keys held back by a burst that turned out to be typing, oldest first, for the control that
    // would have had them. Emitted from inside `handleKey` before the key that ended the burst
    // goes on, or from the detector's own quiet timer.
    void heldKeysReleased(const QList<zavod::ScanKey>& keys);

private:
    void resetBuffer();
    void releaseHeld();
    void emitCode(const QString& code, qint64 now);

    QString m_buffer;
    QList<ScanKey> m_held;
    QTimer m_quiet;
    qint64 m_lastKeyAt = 0;
    QString m_lastCode;
    qint64 m_lastEmitAt = 0;
    int m_holds = 0;
    QRandomGenerator m_random;
};

} // namespace zavod
