/*
 * Swaps Qt's message handler for one that appends to the living capture's list. The handler is a
 * plain function without an object, so it finds that list through `g_sink`, guarded by `g_mutex`.
 */
#include "support/log_capture.h"

#include <QMutex>

namespace zavod::test {

namespace {
// Messages may come from worker threads too.
QMutex g_mutex;
QList<LogLine>* g_sink = nullptr;
} // namespace

ScopedLogCapture::ScopedLogCapture()
{
    QMutexLocker locker(&g_mutex);
    g_sink = &m_lines;
    m_previous = qInstallMessageHandler(&ScopedLogCapture::handler);
}

ScopedLogCapture::~ScopedLogCapture()
{
    // Restored first, so a message still inside the handler finds either the live list or null.
    qInstallMessageHandler(m_previous);
    QMutexLocker locker(&g_mutex);
    g_sink = nullptr;
}

QList<QString> ScopedLogCapture::texts(QtMsgType type) const
{
    QMutexLocker locker(&g_mutex);
    QList<QString> out;
    for (const LogLine& line : m_lines) {
        if (line.type == type) {
            out.append(line.text);
        }
    }
    return out;
}

void ScopedLogCapture::handler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    QMutexLocker locker(&g_mutex);
    if (g_sink) {
        g_sink->append({type, text});
    }
}

} // namespace zavod::test
