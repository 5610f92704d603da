#include "core/scanner_input_service.h"

#include "core/clock.h"

namespace zavod {

ScannerInputService::ScannerInputService()
    : m_random(QRandomGenerator::securelySeeded())
{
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

bool ScannerInputService::handleKey(const ScanKey& key)
{
    if (paused()) {
        resetBuffer();
        return false;
    }
    if (key.kind == ScanKey::Kind::up) {
        return false;
    }
    if (key.kind == ScanKey::Kind::repeat) {
        resetBuffer();
        return false;
    }
    const qint64 now = Clock::current().monotonicMs();
    if (key.isEnter) {
        const qint64 gap = now - m_lastKeyAt;
        const QString code = m_buffer;
        resetBuffer();
        if (gap < kBurstGapMs && code.size() >= kMinimumCodeLength) {
            emitCode(code, now);
            return true;
        }
        return false;
    }
    const QString ch = printableCharacterOf(key);
    if (ch.isEmpty()) {
        // Shift and other non-typing keys inside a burst must not break it.
        return false;
    }
    if (!m_buffer.isEmpty()) {
        if (now - m_lastKeyAt < kBurstGapMs) {
            m_buffer += ch;
            m_lastKeyAt = now;
            return true;
        }
        resetBuffer();
    }
    m_buffer += ch;
    m_lastKeyAt = now;
    return false;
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
