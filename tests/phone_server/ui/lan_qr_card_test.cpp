/*
 * Renders the QR cards and reads the pictures back with test::decodeQr(), so a link passes when a
 * scanner gets exactly the same text from it. The card tests call setRunningShop() on the hand-set
 * server, change the values they are about and then build a card, which looks the server up for
 * itself. A later change to the server is awaited, because the card follows it in its own time.
 * The rest covers the placeholder that stands in for a link, the dialog around a waiter card, and
 * the layout of the pair.
 */
#include "cafe/ui/lan_qr_card.h"
#include "cafe/ui/waiter_connect_dialog.h"
#include "core/translations.h"
#include "phone_connection_ui_fixture.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The links of the link table, each as a phone must read it back.
QStringList tableLinks()
{
    // Two addresses, so that the link has a list to carry and not just one value.
    const QStringList shop{u"192.168.1.10"_s, u"10.0.0.5"_s};
    // More addresses than a shop usually has; they go through preferredQrAddresses() first, so
    // that row tests the link made from what it returns.
    QStringList eight;
    for (int i = 1; i <= 8; ++i) {
        eight.append(u"192.168.1."_s + QString::number(i));
    }
    // The emoji is a surrogate pair at UTF-16 positions 26 and 27 and takes four bytes in UTF-8,
    // so cutting or encoding the name one unit at a time would damage it.
    const QString longName = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"_s + u"🙂"_s + u"abcdefghijklmnopqr"_s;
    // The first three rows carry a Wi-Fi name with a code, a Wi-Fi name alone, and neither. The
    // fifth is about escaping: a bare & in "x&y" would end the value at "x" and turn "y" into a
    // field of its own.
    return {
        pairingLink(u"pair"_s, shop, u"Café Central"_s, 8787, u"a1b2"_s, u"Shop WiFi"_s, u"123456"_s),
        pairingLink(u"connect"_s, shop, u"Café Central"_s, 8787, u"a1b2"_s, u"Shop WiFi"_s, std::nullopt),
        pairingLink(u"connect"_s, shop, u"Café Central"_s, 8787, u"a1b2"_s, std::nullopt, std::nullopt),
        pairingLink(u"connect"_s, {u"10.0.0.5"_s}, longName, 8787, u"a1b2"_s, std::nullopt, std::nullopt),
        pairingLink(
            u"pair"_s, {u"10.0.0.5"_s}, u"a-b._~c&d=e+f,g#h/i"_s, 8787, u"a1b2"_s, u"x&y"_s, u"12&34"_s),
        pairingLink(u"connect"_s, preferredQrAddresses(eight), u"Café Central"_s, 8787, u"a1b2"_s,
            u"Shop WiFi"_s, std::nullopt),
    };
}

class LanQrCardTest : public test::PhoneConnectionUiTest { };

// 200 is the size the cards get in these tests and 220 the one the connect dialog uses.
TEST_F(LanQrCardTest, EveryLinkDecodesBackFromItsPictureAtEachSize)
{
    for (const QString& link : tableLinks()) {
        for (const int size : {200, 220}) {
            LanQrImage image(link, size, u"QR code"_s);
            // No layout holds this image, so it gets its preferred size by hand before grab()
            // renders it.
            image.resize(image.sizeHint());
            EXPECT_TRUE(image.hasCode());
            // The drawn side may come out larger than asked for, but not smaller.
            EXPECT_GE(image.codeSide(), size);
            EXPECT_EQ(test::decodeQr(image.grab().toImage()), link) << size << " " << link.toStdString();
        }
        // A column narrower than the code shrinks it and it still reads.
        QWidget narrow;
        auto* column = new QVBoxLayout(&narrow);
        // Without margins the holder's full 150 pixels are offered to the image, 50 fewer than the
        // 200 it was built for.
        column->setContentsMargins(0, 0, 0, 0);
        auto* image = new LanQrImage(link, 200, u"QR code"_s);
        // The layout makes the holder the image's parent, so the image is deleted with it at the
        // end of the pass.
        column->addWidget(image);
        narrow.resize(150, 300);
        narrow.show();
        // Lets the pending show and layout events run; before that the image's width would not yet
        // be the one the column gives it.
        QTest::qWait(0);
        EXPECT_LT(image->width(), 200);
        EXPECT_EQ(test::decodeQr(image->grab().toImage()), link) << "narrow " << link.toStdString();
    }
}

TEST_F(LanQrCardTest, ALinkTooLongForACodeShowsTheIcon)
{
    // Lowercase letters need a QR code's byte mode, where the largest symbol holds 2953 bytes at
    // the weakest error correction, so 5000 fit in none.
    LanQrImage image(QString(5000, u'x'), 200, u"QR code"_s);
    EXPECT_FALSE(image.hasCode());
    image.resize(image.sizeHint());
    // A missing zbarimg gives std::nullopt too, but decodeQr() then records a failure, so it can't
    // pass for a picture without a code.
    EXPECT_EQ(test::decodeQr(image.grab().toImage()), std::nullopt);
    EXPECT_EQ(image.accessibleName(), u"QR code"_s);
}

TEST_F(LanQrCardTest, EachProblemShowsItsMessageAndARunningServerItsCode)
{
    // The change is made on top of a running shop; waiter and caller are the placeholders expected
    // then, and an empty one means that the card shows its code.
    struct Case {
        const char* what;
        std::function<void(test::HandSetLanServer&)> change;
        QString waiter;
        QString caller;
    };
    const QString off
        = u"The local network for the phones is off. Turn it on in Settings → Café & local network."_s;
    const QString notRunning = u"The local network is not running."_s;
    const QString noAddress = u"No network found — connect this computer to the café Wi-Fi / LAN."_s;
    // The two cards differ in one row: without a pairing code the waiter card keeps its link,
    // while the caller card, whose link ends in that code, says that the network is not running.
    const Case cases[] = {
        {"off", [](test::HandSetLanServer& s) { s.enabled = false; }, off, off},
        {"stopped", [](test::HandSetLanServer& s) { s.serverState = LanServerState::stopped; }, notRunning,
            notRunning},
        {"starting", [](test::HandSetLanServer& s) { s.serverState = LanServerState::starting; },
            u"Starting the local network…"_s, u"Starting the local network…"_s},
        {"failed with an error",
            [](test::HandSetLanServer& s) {
                s.serverState = LanServerState::error;
                s.lastStartError = u"address in use"_s;
            },
            u"The local network could not start: address in use"_s,
            u"The local network could not start: address in use"_s},
        {"failed without one", [](test::HandSetLanServer& s) { s.serverState = LanServerState::error; },
            u"The local network could not start: —"_s, u"The local network could not start: —"_s},
        {"no address", [](test::HandSetLanServer& s) { s.lanAddresses = QStringList(); }, noAddress,
            noAddress},
        {"no pairing code", [](test::HandSetLanServer& s) { s.currentPairingCode = QString(); }, QString(),
            notRunning},
        {"running", [](test::HandSetLanServer&) {}, QString(), QString()},
    };
    for (const Case& c : cases) {
        // Puts back whatever the row before changed, the start error and the addresses included,
        // so that the rows don't add up.
        server().setRunningShop();
        c.change(server());
        // Built after the change and read without a wait, so the very first state of a card has to
        // be right.
        LanQrCard waiter(LanQrTarget::waiter, 200);
        LanQrCard caller(LanQrTarget::caller, 200);
        EXPECT_EQ(waiter.placeholderText(), c.waiter) << c.what;
        EXPECT_EQ(caller.placeholderText(), c.caller) << c.what;
        // A card has either a link or a placeholder, not both and not neither.
        EXPECT_EQ(waiter.link().has_value(), c.waiter.isEmpty()) << c.what;
        EXPECT_EQ(caller.link().has_value(), c.caller.isEmpty()) << c.what;
    }
}

TEST_F(LanQrCardTest, TheCardFollowsTheServerAndARenewedCodeChangesTheLinkAtOnce)
{
    server().setRunningShop();
    LanQrCard card(LanQrTarget::caller, 200);
    ASSERT_TRUE(card.link().has_value());
    EXPECT_TRUE(card.link()->endsWith(u"&code=123456"_s));
    ASSERT_NE(card.view()->image(), nullptr);
    const QString labels = card.view()->findChild<QLabel*>(u"pairingCode"_s)->text();
    EXPECT_EQ(labels, u"Pairing code: 123456"_s);

    // The assignment is the whole signal the card gets. The link is tested for a value inside the
    // wait because it may be absent while the card changes over.
    server().currentPairingCode = u"654321"_s;
    ASSERT_TRUE(test::waitFor([&] { return card.link() && card.link()->endsWith(u"&code=654321"_s); }));
    // The picture has to change with the link; a card that renewed its text alone would still
    // decode to the code 123456.
    EXPECT_EQ(test::decodeQr(card.view()->image()->grab().toImage()), card.link());

    server().serverState = LanServerState::stopped;
    ASSERT_TRUE(test::waitFor([&] { return !card.link(); }));
    EXPECT_EQ(card.placeholderText(), u"The local network is not running."_s);
}

TEST_F(LanQrCardTest, TheConnectDialogShowsTheWaiterCodeOfTheRegisteredServer)
{
    server().setRunningShop();
    QPointer<WaiterConnectDialog> dialog = WaiterConnectDialog::open(m_window.get());
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(dialog->card()->codeSize(), 220);
    ASSERT_TRUE(dialog->card()->link().has_value());
    EXPECT_TRUE(dialog->card()->link()->startsWith(u"zozidozo://connect?"_s));
    EXPECT_EQ(test::decodeQr(dialog->card()->view()->image()->grab().toImage()), dialog->card()->link());
    // Opening the dialog asks for fresh network data; the hand-set server just counts the request,
    // so the addresses in the link stay those of the test.
    EXPECT_GE(server().refreshes, 1);
    dialog->close();
}

TEST_F(LanQrCardTest, ThePairStandsSideBySideFrom560PixelsOn)
{
    server().setRunningShop();
    QWidget holder;
    auto* column = new QVBoxLayout(&holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* pair = new LanQrCardPair;
    column->addWidget(pair);
    holder.show();
    // 559 and 560 are the two sides of the switch; 300 after 900 checks that a pair already side
    // by side goes back to a stack.
    for (const auto& [width, sideBySide] : {std::pair{559, false}, {560, true}, {900, true}, {300, false}}) {
        holder.resize(width, 1200);
        QTest::qWait(0);
        EXPECT_EQ(pair->isSideBySide(), sideBySide) << width;
        const QRect waiter = pair->waiterCard()->geometry();
        const QRect caller = pair->callerCard()->geometry();
        if (sideBySide) {
            EXPECT_EQ(waiter.top(), caller.top()) << width;
            EXPECT_EQ(waiter.width(), caller.width()) << width;
            // QRect::right() is the last pixel inside, hence the 1. If 560 splits into 273 + 14 +
            // 273, the waiter card ends at pixel 272 and the caller card starts at 287: 287 - 272
            // - 1 = 14.
            EXPECT_EQ(caller.left() - waiter.right() - 1, 14) << width;
        } else {
            EXPECT_EQ(caller.top() - waiter.bottom() - 1, 14) << width;
        }
    }
}

} // namespace
} // namespace zavod
