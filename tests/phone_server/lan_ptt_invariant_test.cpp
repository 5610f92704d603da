/*
 * Drives the phone server with 200 random steps from eight sessions and checks its talk floors and
 * links after each one. A step opens or closes a socket, lets time pass or sends one message, and
 * syncAll then waits for the answers. Comparing the floors held before and after shows which
 * ended, expectedEnds turns those into the texts due at each socket, and checkState examines what
 * the server still holds. The first failing step stops the run.
 */
#include "lan_ptt_fixture.h"
#include "phone_server/lan_ptt_signalling.h"
#include "phone_server/lan_server_service.h"

#include <QHash>
#include <QMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace test::ptt;
using Json = nlohmann::ordered_json;
using test::PttPhone;

// How the floors that a step ended must have been announced.
enum class Ending { release, timeout, gone };

class LanPttInvariantTest : public test::LanPttTest {
protected:
    // One signed-in phone and its open sockets. An empty list means the session is offline, so no
    // floor may name it as talker or listener.
    struct Session {
        test::PttPeer peer;
        bool isCaller = false;
        QList<PttPhone*> sockets;
    };

    QList<PttPhone*> socketsOf(const QString& id)
    {
        for (const Session& s : std::as_const(sessions)) {
            if (s.peer.id == id) {
                return s.sockets;
            }
        }
        return {};
    }
    const Session* sessionOf(const QString& id) const
    {
        for (const Session& s : sessions) {
            if (s.peer.id == id) {
                return &s;
            }
        }
        return nullptr;
    }

    // The end texts (silent and released) each socket must have got for the ended floors.
    QHash<PttPhone*, QStringList> expectedEnds(const QList<PttTalk>& ended, Ending how, const QString& gone)
    {
        // Runs after the step, so the lists hold the sockets still open and a closed one is owed
        // nothing. Both ends of a floor must be in sessions, as the pointers are used unchecked.
        QHash<PttPhone*, QStringList> expected;
        for (const PttTalk& talk : ended) {
            const Session* from = sessionOf(talk.from);
            const Session* to = sessionOf(talk.to);
            if (how == Ending::release) {
                for (PttPhone* p : to->sockets) {
                    expected[p].append(silent(from->peer.info));
                }
            } else if (how == Ending::timeout) {
                for (PttPhone* p : from->sockets) {
                    expected[p].append(released(talk.to, "timeout"));
                }
                for (PttPhone* p : to->sockets) {
                    expected[p].append(silent(talk.fromInfo));
                }
            } else if (talk.from == gone) {
                // The talker left, so the listener hears silence. In the branch below the listener
                // left, and the talker is told that its floor ended because that peer is offline.
                for (PttPhone* p : to->sockets) {
                    expected[p].append(silent(from->peer.info));
                }
            } else {
                for (PttPhone* p : from->sockets) {
                    expected[p].append(released(gone, "offline"));
                }
            }
        }
        return expected;
    }

    void checkState(int step)
    {
        const qint64 now = clock.monotonicMs();
        QSet<QString> pairs;
        for (const PttTalk& talk : signalling().floor().talks()) {
            const Session* from = sessionOf(talk.from);
            const Session* to = sessionOf(talk.to);
            // A fatal assertion leaves just this helper; the HasFailure check in the test body is
            // what ends the run.
            ASSERT_TRUE(from && to) << "step " << step;
            EXPECT_FALSE(pairs.contains(PttFloor::pairKey(talk.from, talk.to))) << "step " << step;
            pairs.insert(PttFloor::pairKey(talk.from, talk.to));
            EXPECT_FALSE(from->sockets.isEmpty()) << "talker offline, step " << step;
            EXPECT_FALSE(to->sockets.isEmpty()) << "listener offline, step " << step;
            EXPECT_NE(from->isCaller, to->isCaller) << "step " << step;
            // Strictly less: a floor granted at 5'000 must be gone once the clock reads 65'000.
            EXPECT_LT(now - talk.grantedAtMs, 60'000) << "step " << step;
        }
        const QHash<QString, QSet<QString>>& links = signalling().links().all();
        for (auto it = links.cbegin(); it != links.cend(); ++it) {
            EXPECT_FALSE(it.value().isEmpty()) << "step " << step;
            for (const QString& partner : it.value()) {
                // Links go both ways. value() gives an empty set for a missing key, so a partner
                // without an entry of its own fails here too.
                EXPECT_TRUE(links.value(partner).contains(it.key())) << "step " << step;
            }
        }
    }

    QList<Session> sessions;
};

TEST_F(LanPttInvariantTest, RandomTrafficKeepsFloorsAndLinksSound)
{
    for (int i = 0; i < 3; ++i) {
        sessions.append({callerPeer(u"Caller %1"_s.arg(i)), true, {}});
    }
    for (int i = 0; i < 5; ++i) {
        sessions.append({waiterPeer(u"waiter%1"_s.arg(i)), false, {}});
    }
    // The fixed seed repeats the same steps on every run with the same standard library, so a
    // failing step can be reached again.
    std::mt19937 random(20260314);
    const auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    int granted = 0;
    int ends = 0;
    for (int step = 0; step < 200; ++step) {
        const QList<PttTalk> before = signalling().floor().talks();
        Ending how = Ending::release;
        QString gone;
        PttPhone* sender = nullptr;
        QString target;
        const int op = pick(10);
        Session& session = sessions[pick(int(sessions.size()))];
        // Of the ten draws, 0 and 1 connect, 2 disconnects, 3 passes time, 4 to 6 press, 7
        // releases, 8 and 9 send rtc. A session without sockets connects whatever was drawn, so
        // the branches below have a socket to pick.
        if (op <= 1 || session.sockets.isEmpty()) {
            if (session.sockets.size() < 3) {
                session.sockets.append(&connectSocket(session.peer));
            }
        } else if (op == 2) {
            PttPhone* phone = session.sockets.takeAt(pick(int(session.sockets.size())));
            disconnect(*phone);
            how = Ending::gone;
            gone = session.peer.id;
        } else if (op == 3) {
            passTime(1'000 * pick(16));
            how = Ending::timeout;
        } else {
            sender = session.sockets[pick(int(session.sockets.size()))];
            // Nine choices for eight sessions: the ninth, 8, addresses a peer that does not exist.
            // The sender's own session can come up as well.
            const int t = pick(int(sessions.size()) + 1);
            target = t < sessions.size() ? sessions[t].peer.id : u"nobody"_s;
            if (op <= 6) {
                sender->sendText(press(target));
            } else if (op == 7) {
                sender->sendText(release(target));
            } else {
                const char* kinds[] = {"offer", "answer", "candidate", "bye"};
                sender->sendText(rtcTo(target, Json{{"kind", kinds[pick(4)]}}));
            }
        }
        syncAll(sender);

        const QList<PttTalk> after = signalling().floor().talks();
        QList<PttTalk> ended;
        for (const PttTalk& talk : before) {
            // The grant time is part of a floor's identity: a repeated press keeps it, while a
            // floor ended and granted anew gets another.
            const bool stays = std::any_of(after.cbegin(), after.cend(), [&](const PttTalk& t) {
                return t.from == talk.from && t.to == talk.to && t.grantedAtMs == talk.grantedAtMs;
            });
            if (!stays) {
                ended.append(talk);
            }
        }
        // Floors held now less those that survived: with 3 before, 1 ended and 3 after, 3 - (3 -
        // 1) = 1 is new.
        const qsizetype fresh = after.size() - (before.size() - ended.size());
        granted += int(fresh);
        ends += int(ended.size());
        QHash<PttPhone*, QStringList> expected = expectedEnds(ended, how, gone);
        for (const Session& s : std::as_const(sessions)) {
            for (PttPhone* phone : s.sockets) {
                QStringList got = phone->take({u"ptt.silent"_s, u"ptt.released"_s});
                QStringList want = expected.value(phone);
                // Sorted because several floors can end in one step and the order of their texts
                // is not checked; duplicates still count.
                std::sort(got.begin(), got.end());
                std::sort(want.begin(), want.end());
                EXPECT_EQ(got, want) << "step " << step << ", op " << op << ", " << s.peer.info.dump();
            }
        }
        if (fresh > 0) {
            ASSERT_TRUE(sender) << "a floor granted without a press, step " << step;
            EXPECT_EQ(fresh, 1) << "step " << step;
        }
        checkState(step);
        if (HasFailure()) {
            FAIL() << "stopped at step " << step;
        }
    }
    // The run did exercise the floors.
    EXPECT_GT(granted, 10);
    EXPECT_GT(ends, 5);
}

} // namespace
} // namespace zavod
