/*
 * Checks the address rules of the phone server against tables of texts and expected results, with
 * many rows just inside or outside a limit. The rules differ in scope: loopback and link-local
 * addresses are not private, yet they count as local peers.
 */
#include "phone_server/lan_address_rules.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(LanAddressRulesTest, Ipv4TextsParseOnlyAsFourDecimalOctets)
{
    struct Case {
        QString text;
        std::optional<std::array<int, 4>> octets;
    };
    // Leading zeros are read as decimal, so 010 is 10 and not octal 8, but an octet has at most
    // three digits: 0004 is refused although its value would fit. Signs, spaces, empty octets and
    // digits of other scripts are refused too.
    const Case cases[] = {
        {u"192.168.1.10"_s, std::array{192, 168, 1, 10}},
        {u"0.0.0.0"_s, std::array{0, 0, 0, 0}},
        {u"255.255.255.255"_s, std::array{255, 255, 255, 255}},
        {u"010.001.000.009"_s, std::array{10, 1, 0, 9}},
        {u"256.1.1.1"_s, std::nullopt},
        {u"1.2.3"_s, std::nullopt},
        {u"1.2.3.4.5"_s, std::nullopt},
        {u"1..3.4"_s, std::nullopt},
        {u"1.2.3.0004"_s, std::nullopt},
        {u"1.2.3.-4"_s, std::nullopt},
        {u"1.2.3.+4"_s, std::nullopt},
        {u" 1.2.3.4"_s, std::nullopt},
        {u"1.2.3.٤"_s, std::nullopt},
        {u"fe80::1"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseIpv4Octets(c.text), c.octets) << c.text.toStdString();
    }
}

TEST(LanAddressRulesTest, PrivateRangesAreTheThreeBlocksTrimmed)
{
    struct Case {
        QString text;
        bool isPrivate;
    };
    // The middle block runs from 172.16 to 172.31, so 172.15 and 172.32 mark its two sides.
    // Surrounding spaces are accepted here, while parseIpv4Octets refuses them.
    const Case cases[] = {
        {u"192.168.0.1"_s, true},
        {u"  192.168.255.254 "_s, true},
        {u"192.169.0.1"_s, false},
        {u"10.0.0.7"_s, true},
        {u"11.0.0.7"_s, false},
        {u"172.16.0.1"_s, true},
        {u"172.31.255.255"_s, true},
        {u"172.15.0.1"_s, false},
        {u"172.32.0.1"_s, false},
        {u"127.0.0.1"_s, false},
        {u"169.254.3.4"_s, false},
        {u"8.8.4.4"_s, false},
        {u"not an address"_s, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPrivateIpv4(c.text), c.isPrivate) << c.text.toStdString();
    }
}

TEST(LanAddressRulesTest, OnlyPeersOnTheLocalNetworkAreServed)
{
    struct Case {
        QString address;
        bool local;
    };
    // An IPv4 address mapped into IPv6 is judged by its IPv4 part, so the two ::ffff: rows give
    // different results.
    const Case cases[] = {
        {u"127.0.0.1"_s, true},
        {u"127.0.0.17"_s, true},
        {u"169.254.10.20"_s, true},
        {u"192.168.1.50"_s, true},
        {u"10.20.30.40"_s, true},
        {u"172.20.0.1"_s, true},
        {u"::1"_s, true},
        {u"fe80::1"_s, true},
        {u"::ffff:192.168.1.50"_s, true},
        {u"::ffff:8.8.8.8"_s, false},
        {u"8.8.8.8"_s, false},
        {u"100.64.0.1"_s, false},
        {u"172.32.0.1"_s, false},
        {u"2001:db8::1"_s, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLocalPeer(QHostAddress(c.address)), c.local) << c.address.toStdString();
    }
    // A default QHostAddress holds no address and must count as not local.
    EXPECT_FALSE(isLocalPeer(QHostAddress()));
}

} // namespace
} // namespace zavod
