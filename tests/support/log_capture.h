#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace zavod::test {

struct LogLine {
    QtMsgType type;
    QString text;
};

// Collects everything written through qDebug/qInfo/qWarning/qCritical while it lives, instead
// of printing it. One capture at a time.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    const QList<LogLine>& lines() const { return m_lines; }
    // The lines of one type, texts only.
    QList<QString> texts(QtMsgType type) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QList<LogLine> m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace zavod::test
