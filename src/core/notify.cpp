/*
 * Sends notifications to the sink found in the service registry, or to the console log when none
 * is registered. Open topics sit in one process-wide list: constructing a NotificationTopic
 * appends its text, and destroying it takes one matching entry out. An error without a topic picks
 * up the newest entry on its way to the sink, so a later withdrawal can name the same text.
 */
#include "core/notify.h"

#include "core/service_registry.h"

#include <QDebug>
#include <QList>

namespace zavod {

using namespace Qt::StringLiterals;

NotificationStyle notificationStyle(NotificationKind kind)
{
    switch (kind) {
    case NotificationKind::success:
        return {QColor(0x2E, 0x7D, 0x32), 2500};
    case NotificationKind::error:
        return {QColor(0xC6, 0x28, 0x28), 4000};
    case NotificationKind::info:
        return {QColor(0x27, 0x27, 0x2A), 2500};
    case NotificationKind::warning:
        return {QColor(0x9A, 0x5B, 0x00), 4000};
    }
    // Reached only by a value outside the four enumerators, which gets the info style.
    return {QColor(0x27, 0x27, 0x2A), 2500};
}

namespace {

QList<QString>& openTopics()
{
    static QList<QString> topics;
    return topics;
}

} // namespace

NotificationTopic::NotificationTopic(QString topic)
    : m_topic(std::move(topic))
{
    openTopics().append(m_topic);
}

NotificationTopic::~NotificationTopic()
{
    // Scopes of coroutines may end out of order: take out this one, wherever it is.
    QList<QString>& topics = openTopics();
    // Searching from the end drops the newest of equal texts: with A, B, A open, ending an A
    // leaves A, B.
    const qsizetype at = topics.lastIndexOf(m_topic);
    if (at >= 0) {
        topics.removeAt(at);
    }
}

QString NotificationTopic::current()
{
    const QList<QString>& topics = openTopics();
    return topics.isEmpty() ? QString() : topics.constLast();
}

void NotificationTopic::succeeded() const
{
    withdrawErrors(m_topic);
}

void withdrawErrors(const QString& topic)
{
    if (NotificationSink* sink = services().find<NotificationSink>()) {
        sink->withdrawErrors(topic);
    }
}

QString topicOf(const void* object, const char* kind)
{
    // The hex address tells live objects of one kind apart: "Dialog" at 0x1f40 gives
    // "Dialog@1f40". An address can be reused after destruction, so the text is unique only among
    // live objects.
    return QString::fromLatin1(kind) + u'@' + QString::number(reinterpret_cast<quintptr>(object), 16);
}

void showNotification(const Notification& notification)
{
    if (NotificationSink* sink = services().find<NotificationSink>()) {
        if (notification.kind == NotificationKind::error && notification.topic.isEmpty()) {
            // The topic goes on a copy because the argument is const; an error that already names
            // a topic keeps its own.
            Notification tagged = notification;
            tagged.topic = NotificationTopic::current();
            sink->show(tagged);
            return;
        }
        sink->show(notification);
        return;
    }
    logNotification(notification);
}

void logNotification(const Notification& notification)
{
    qInfo().noquote() << u"Notify: "_s + notification.title + u" \u2014 "_s + notification.message;
}

void notifySuccess(const QString& title, const QString& message)
{
    showNotification({NotificationKind::success, title, message});
}

void notifyError(const QString& title, const QString& message)
{
    showNotification({NotificationKind::error, title, message});
}

void notifyInfo(const QString& title, const QString& message)
{
    showNotification({NotificationKind::info, title, message});
}

void notifyWarning(const QString& title, const QString& message)
{
    showNotification({NotificationKind::warning, title, message});
}

} // namespace zavod
