#pragma once

#include "phone_server/lan_http_framer.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <optional>

namespace zavod::test {

// Feeds `input` to a framer in pieces (their size taken from the first byte), reading heads and
// bodies as the connection does, with small limits so that they are met. The broken rule, or
// nothing: a head whose target is not a path, more fields than the limit, a body larger than
// asked for, a message that is read to its end but not done.
inline std::optional<QString> feedFramer(const QByteArray& input)
{
    constexpr int kHeadLimit = 2048;
    constexpr int kFields = 24;
    constexpr qint64 kBodyLimit = 4096;
    LanHttpFramer framer(kHeadLimit, kFields);
    const qsizetype step = input.isEmpty() ? 1 : 1 + static_cast<unsigned char>(input[0]) % 97;
    qsizetype at = 0;
    const auto more = [&] {
        if (at >= input.size()) {
            return false;
        }
        framer.append(QByteArrayView(input.constData() + at, std::min(step, input.size() - at)));
        at += step;
        return true;
    };
    for (int messages = 0; messages < 256; ++messages) {
        LanHttpFramer::HeadStatus status = framer.parseHead();
        while (status == LanHttpFramer::HeadStatus::needMore) {
            if (!more()) {
                return std::nullopt;
            }
            status = framer.parseHead();
        }
        if (status != LanHttpFramer::HeadStatus::ready) {
            return std::nullopt;
        }
        const LanRequestHead& head = framer.head();
        if (head.target.isEmpty() || head.target.front() != '/') {
            return QStringLiteral("a head with a target that is not a path");
        }
        if (head.headers.size() > kFields) {
            return QStringLiteral("more fields than the limit");
        }
        if (framer.buffered() > input.size()) {
            return QStringLiteral("more bytes buffered than were given");
        }
        std::optional<LanBody> body = framer.parseBody(kBodyLimit);
        while (!body) {
            if (!more()) {
                return std::nullopt;
            }
            body = framer.parseBody(kBodyLimit);
        }
        if (body->status != LanBodyStatus::complete) {
            if (framer.messageDone()) {
                return QStringLiteral("a refused body whose message counts as done");
            }
            return std::nullopt;
        }
        if (body->bytes.size() > kBodyLimit) {
            return QStringLiteral("a body larger than its limit");
        }
        if (head.contentLength && static_cast<quint64>(body->bytes.size()) != *head.contentLength) {
            return QStringLiteral("a body that differs from its declared length");
        }
        if (!framer.messageDone()) {
            return QStringLiteral("a complete body whose message is not done");
        }
        framer.nextMessage();
    }
    return std::nullopt;
}

} // namespace zavod::test
