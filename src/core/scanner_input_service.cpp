#include "core/scanner_input_service.h"

#include "core/clock.h"

#include <utility>

namespace zavod {

ScannerInputService::ScannerInputService()
    : m_random(QRandomGenerator::securelySeeded())
{
    // A burst that goes quiet without Enter was typing: its keys go on without waiting for the
    // next one.
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(int(kBurstGapMs));
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        releaseHeld();
        resetBuffer();
    });
    // Starts the monotonic clock, so that key times are measured from here.
    Clock::current().monotonicMs();
}

QString ScannerInputService::printableCharacterOf(const ScanKey& key)
{
    if (key.text.isEmpty()) {
        return {};
    }
    for (QChar c : key.text) {
        if (c.unicode() < 32 || c.unicode() == 127) {
            return {};
        }
    }
    return key.text;
}

void ScannerInputService::resetBuffer()
{
    m_buffer.clear();
    m_lastKeyAt = 0;
}

void ScannerInputService::releaseHeld()
{
    m_quiet.stop();
    if (m_held.isEmpty()) {
        return;
    }
    const QList<ScanKey> keys = std::exchange(m_held, {});
    Q_EMIT heldKeysReleased(keys);
}

void ScannerInputService::endBurst()
{
    releaseHeld();
    resetBuffer();
}

void ScannerInputService::holdPause()
{
    // A dialog opening mid-burst: what was typed before it belongs to the field behind it.
    endBurst();
    ++m_holds;
}

bool ScannerInputService::handleKey(const ScanKey& key)
{
    if (paused()) {
        endBurst();
        return false;
    }
    if (key.kind == ScanKey::Kind::up) {
        return false;
    }
    if (key.kind == ScanKey::Kind::repeat) {
        endBurst();
        return false;
    }
    const qint64 now = Clock::current().monotonicMs();
    if (!m_buffer.isEmpty() && now - m_lastKeyAt >= kBurstGapMs) {
        // Too slow for a scanner: the burst before this key was typing.
        endBurst();
    }
    if (key.isEnter) {
        const QString code = m_buffer;
        if (code.size() >= kMinimumCodeLength) {
            m_quiet.stop();
            m_held.clear();
            resetBuffer();
            emitCode(code, now);
            return true;
        }
        endBurst();
        return false;
    }
    const QString ch = printableCharacterOf(key);
    if (ch.isEmpty()) {
        // Shift and other modifiers inside a burst must not break it; keys that act on the field
        // must find everything typed before them already there.
        if (key.endsBurst) {
            endBurst();
        }
        return false;
    }
    const bool inBurst = !m_buffer.isEmpty();
    m_buffer += ch;
    m_lastKeyAt = now;
    if (!inBurst) {
        return false;
    }
    m_held.append(key);
    m_quiet.start();
    return true;
}

void ScannerInputService::emitCode(const QString& code, qint64 now)
{
    if (continuousMode.value() && code == m_lastCode && now - m_lastEmitAt < kRepeatWindowMs) {
        m_lastEmitAt = now;
        return;
    }
    m_lastCode = code;
    m_lastEmitAt = now;
    Q_EMIT codeScanned(code);
}

} // namespace zavod
