/*
 * Feeds mutated HTTP requests to test::feedFramer and stops at the first input for which it
 * reports a broken rule. Each input starts as a copy of one seed, goes through one to four
 * mutations and is then framed. A single random generator picks the seeds and drives the
 * mutations, so an input depends on the draws before it, and adding or removing a draw changes the
 * inputs that follow.
 */
#include "framer_fuzz_body.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace zavod {
namespace {

// Well-formed requests that the mutations start from.
const std::vector<QByteArray>& seeds()
{
    static const std::vector<QByteArray> all{
        "GET /api/v1/info HTTP/1.1\r\nhost: till\r\n\r\n",
        "GET /api/v1/orders/a%20b?x=1&y=%zz HTTP/1.1\r\nhost: till\r\naccept-language: ar\r\n\r\n",
        "POST /api/v1/auth/waiter/login HTTP/1.1\r\nhost: till\r\ncontent-length: "
        "19\r\n\r\n{\"username\":\"bob\"}",
        "POST /api/v1/calls HTTP/1.1\r\ntransfer-encoding: "
        "chunked\r\n\r\n5\r\n{\"a\":\r\n3;ext=1\r\n\"b\"}\r\n0\r\ntrailer: x\r\n\r\n",
        "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\nconnection: close\r\n\r\n",
        "POST /x HTTP/1.0\r\nexpect: 100-continue\r\ncontent-length: 2\r\n\r\n{}",
    };
    return all;
}

// One mutation of the kinds phones and attackers send: bytes flipped or cut, NULs, folded and
// repeated header lines, huge heads, broken chunk sizes, both framings at once.
QByteArray mutate(QByteArray input, std::mt19937& random)
{
    // Gives an index from 0 to bound - 1, or 0 for an empty range, where the modulo would divide
    // by zero.
    const auto pick = [&](qsizetype bound) {
        return bound <= 0 ? qsizetype(0) : static_cast<qsizetype>(random() % static_cast<quint32>(bound));
    };
    const int rounds = 1 + static_cast<int>(random() % 4);
    for (int round = 0; round < rounds; ++round) {
        // One past the last byte is allowed, so an insertion can also append, and an input already
        // cut to nothing still gives a valid position.
        const qsizetype at = pick(input.size() + 1);
        switch (random() % 12) {
        case 0:
            if (!input.isEmpty()) {
                input[pick(input.size())] = static_cast<char>(random());
            }
            break;
        case 1:
            input.insert(at, '\0');
            break;
        case 2:
            input.insert(at, "\r\n ");
            break;
        case 3: {
            const qsizetype line = input.indexOf("\r\n");
            if (line > 0) {
                const qsizetype next = input.indexOf("\r\n", line + 2);
                if (next > line) {
                    // Runs from after the first CRLF through the second one, so the copy is a
                    // whole line with its own ending and can be repeated.
                    const QByteArray header = input.mid(line + 2, next - line);
                    for (int i = 0; i < 1 + static_cast<int>(random() % 40); ++i) {
                        input.insert(line + 2, header);
                    }
                }
            }
            break;
        }
        case 4:
            input.insert(at, QByteArray(static_cast<qsizetype>(random() % 5000), 'h'));
            break;
        case 5:
            input.truncate(at);
            break;
        case 6:
            // When this lands just before a line's CRLF it makes two complete header lines, as the
            // CRLF already there ends the second.
            input.insert(at, "\r\ncontent-length: 5\r\ntransfer-encoding: chunked");
            break;
        case 7: {
            static const char* const sizes[]
                = {"zz", "-1", "ffffffffffffffffff", "1000", "0x10", " 5", "5 ;"};
            input.insert(at, QByteArray(sizes[random() % 7]) + "\r\n");
            break;
        }
        case 8:
            input.insert(at, "\r\n\r\n");
            break;
        case 9:
            input.insert(at, "content-length: " + QByteArray::number(static_cast<qint64>(random())) + "\r\n");
            break;
        case 10:
            input.remove(at, 1 + pick(8));
            break;
        default:
            input += seeds()[random() % seeds().size()];
            break;
        }
    }
    return input;
}

TEST(LanHttpFramerFuzzTest, MutatedRequestsNeverBreakTheFramingRules)
{
    // Seeded, and bounded in count and time; longer runs go through the libFuzzer program.
    std::mt19937 random(20261217);
    QElapsedTimer clock;
    clock.start();
    int inputs = 0;
    for (; inputs < 4000 && clock.elapsed() < 20000; ++inputs) {
        QByteArray input = seeds()[random() % seeds().size()];
        input = mutate(input, random);
        const std::optional<QString> broken = test::feedFramer(input);
        // The input is percent-encoded because it can hold NULs and other bytes that would garble
        // the message.
        ASSERT_FALSE(broken) << broken->toStdString()
                             << "\ninput: " << input.toPercentEncoding().toStdString();
    }
    // The time limit can end the loop early on a slow machine; a run of fewer than 500 inputs must
    // not pass as a real one.
    EXPECT_GE(inputs, 500);
    for (const QByteArray& seed : seeds()) {
        EXPECT_FALSE(test::feedFramer(seed)) << seed.toStdString();
    }
}

} // namespace
} // namespace zavod
