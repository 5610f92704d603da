/*
 * Runs tables of adapter names, addresses and tool listings through the functions that classify
 * and rank LAN addresses and find the name of the Wi-Fi in use. The tests share no state and can
 * run in any order. The nmcli test chains two functions: the terse list is first rewritten as SSID
 * lines, which the name parser then reads. The last test starts real child processes, so it needs
 * `sh` and `sleep` on the machine.
 */
#include "phone_server/lan_address_rules.h"
#include "phone_server/lan_network_info.h"
#include "platform/nmcli_wifi_tool.h"
#include "platform/wifi_tool.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(LanNetworkInfoTest, AdaptersAreClassifiedByNameWithTheHostOnlyRangeFirst)
{
    using K = LanAdapterKind;
    struct Case {
        QString adapter;
        QString address;
        LanAdapterKind kind;
    };
    const Case cases[] = {
        {u"Ethernet"_s, u"192.168.1.10"_s, K::wired},
        {u"Wi-Fi"_s, u"10.0.0.7"_s, K::wifi},
        // "ethernet" is in the name, but the virtual list is asked first.
        {u"vEthernet (WSL)"_s, u"172.20.0.1"_s, K::virtual_},
        {u"VirtualBox Host-Only Network"_s, u"192.168.56.1"_s, K::virtual_},
        {u"Ethernet 3"_s, u" 192.168.56.7"_s, K::virtual_},
        {u"Local Area Connection* 2"_s, u"192.168.137.1"_s, K::virtual_},
        {u"Local Area Connection"_s, u"192.168.2.3"_s, K::wired},
        {u"واي فاي"_s, u"192.168.1.4"_s, K::wifi},
        {u"إيثرنت"_s, u"192.168.1.5"_s, K::wired},
        {u"Wireless Network Connection"_s, u"10.1.1.1"_s, K::wifi},
        {u"Tailscale"_s, u"100.64.0.2"_s, K::virtual_},
        {u"eth0"_s, u"192.168.1.6"_s, K::wired},
        {u"enp3s0"_s, u"192.168.1.7"_s, K::wired},
        {u"wlp2s0"_s, u"192.168.1.8"_s, K::wifi},
        {u"wlan0"_s, u"192.168.1.8"_s, K::wifi},
        {u"veth1a2b"_s, u"172.18.0.1"_s, K::virtual_},
        {u"docker0"_s, u"172.17.0.1"_s, K::virtual_},
        {u"virbr0"_s, u"192.168.122.1"_s, K::virtual_},
        {u"br-4f2a"_s, u"172.19.0.1"_s, K::virtual_},
        {u"wg0"_s, u"10.8.0.1"_s, K::virtual_},
        {u"Office"_s, u"192.168.0.5"_s, K::unknown},
    };
    // EXPECT and not ASSERT, so one wrong row does not hide those after it; the adapter's name
    // tells which row failed.
    for (const Case& c : cases) {
        EXPECT_EQ(classifyLanAdapter(c.adapter, c.address), c.kind) << c.adapter.toStdString();
    }
}

TEST(LanNetworkInfoTest, AddressesAreRankedPrivateFirstThenByAdapterRangeAndNumber)
{
    // `ranked` is the whole expected list, so an address missing from it is thereby asserted to be
    // dropped, and one listed once must not come back twice.
    struct Case {
        const char* label;
        QList<LanAddress> addresses;
        QStringList ranked;
    };
    const Case cases[] = {
        {"wifi before wired before unknown before virtual",
            {{u"192.168.56.1"_s, u"VirtualBox Host-Only Network"_s}, {u"172.20.0.1"_s, u"vEthernet (WSL)"_s},
                {u"192.168.0.5"_s, u"Office"_s}, {u"192.168.1.10"_s, u"Ethernet"_s},
                {u"10.0.0.7"_s, u"Wi-Fi"_s}},
            {u"10.0.0.7"_s, u"192.168.1.10"_s, u"192.168.0.5"_s, u"192.168.56.1"_s, u"172.20.0.1"_s}},
        {"loopback, link-local, zero and unparsable texts are never listed",
            {{u"169.254.3.4"_s, u"Ethernet"_s}, {u"127.0.0.1"_s, u"Loopback"_s},
                {u"0.0.0.0"_s, u"Ethernet"_s}, {u"fe80::1"_s, u"Ethernet"_s}, {u"1.2.3"_s, u"Ethernet"_s},
                {u" 10.0.0.9 "_s, u"eth0"_s}},
            {u"10.0.0.9"_s}},
        {"a public address follows every private one, virtual ones included",
            {{u"8.8.4.4"_s, u"Ethernet"_s}, {u"192.168.56.1"_s, u"vboxnet0"_s},
                {u"172.16.5.5"_s, u"docker0"_s}},
            {u"192.168.56.1"_s, u"172.16.5.5"_s, u"8.8.4.4"_s}},
        {"one address on two adapters keeps the better rank",
            {{u"192.168.1.20"_s, u"Hyper-V Virtual Ethernet"_s}, {u"10.0.0.2"_s, u"Ethernet"_s},
                {u"192.168.1.20"_s, u"Wi-Fi"_s}},
            {u"192.168.1.20"_s, u"10.0.0.2"_s}},
        {"equal ranks in numeric order",
            {{u"192.168.1.10"_s, u"Ethernet"_s}, {u"192.168.1.9"_s, u"Ethernet 2"_s},
                {u"192.168.10.1"_s, u"Ethernet 3"_s}},
            {u"192.168.1.9"_s, u"192.168.1.10"_s, u"192.168.10.1"_s}},
        {"nothing usable", {{u"127.0.0.1"_s, u"lo"_s}}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rankLanAddresses(c.addresses), c.ranked) << c.label;
    }
}

TEST(LanNetworkInfoTest, PrivateRangesEndAtTheirEdges)
{
    struct Case {
        QString text;
        bool isPrivate;
    };
    const Case cases[] = {
        {u"172.16.0.1"_s, true},
        {u"172.31.255.255"_s, true},
        {u" 10.1.2.3 "_s, true},
        {u"172.15.0.1"_s, false},
        {u"172.32.0.1"_s, false},
        {u"256.1.1.1"_s, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPrivateIpv4(c.text), c.isPrivate) << c.text.toStdString();
    }
}

TEST(LanNetworkInfoTest, TheWifiNameIsTheFirstUsableSsidValue)
{
    // No name is `std::nullopt`, which is distinct from an empty string: callers never get an
    // empty name from these inputs.
    struct Case {
        const char* label;
        QString output;
        std::optional<QString> name;
    };
    // The value starts after the first colon, so "SSID : Room: 2" gives "Room: 2". Direction marks
    // are stripped from key and value alike, otherwise the Arabic key would not equal "SSID". A
    // replacement character rejects the name, while control characters are merely cut out: "Lob",
    // U+0007, "by", U+007F becomes "Lobby".
    const Case cases[] = {
        {"an English listing",
            u"\r\nThere is 1 interface on the system:\r\n\r\n    Name                   : Wi-Fi\r\n"
            "    State                  : connected\r\n    SSID                   : Café Wi-Fi\r\n"
            "    BSSID                  : aa:bb:cc:dd:ee:ff\r\n"_s,
            u"Café Wi-Fi"_s},
        {"a BSSID line is never taken", u"    BSSID : aa:bb:cc:dd:ee:ff\n"_s, std::nullopt},
        {"an empty value gives way to the next SSID line",
            u"    SSID                   : \r\n    SSID                   : Terrace\r\n"_s, u"Terrace"_s},
        {"the name's own colons are kept", u"SSID : Room: 2\n"_s, u"Room: 2"_s},
        {"an Arabic listing with marks around the key and the name",
            u"    \u200F\u200FSSID\u200F                   : \u202Bمقهى النخيل\u202C\r\n"_s,
            u"مقهى النخيل"_s},
        {"an undecodable name gives none", u"    SSID : Caf\uFFFD\n"_s, std::nullopt},
        {"control characters are removed", u"    SSID : Lob\u0007by\u007F\n"_s, u"Lobby"_s},
        {"no SSID line", u"There is no wireless interface on the system.\r\n"_s, std::nullopt},
        {"nothing at all", QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseWifiName(c.output), c.name) << c.label;
    }
}

TEST(LanNetworkInfoTest, NmcliListsBecomeSsidLinesOfTheNetworksInUse)
{
    // `name` is what comes out after both functions, not the text handed from one to the other.
    struct Case {
        const char* label;
        QString terse;
        std::optional<QString> name;
    };
    const Case cases[] = {
        {"the active one of several", u"no:Neighbour\nyes:Café Wi-Fi\nno:Other\n"_s, u"Café Wi-Fi"_s},
        {"escaped colons and backslashes", u"yes:Room\\: 2 \\\\ up\n"_s, u"Room: 2 \\ up"_s},
        {"none active", u"no:Neighbour\n"_s, std::nullopt},
        {"a hidden network in use has no name", u"yes:\n"_s, std::nullopt},
        // A name whose text looks like a key does not become one.
        {"a name that reads like a key", u"no:SSID : Fake\n"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseWifiName(nmcliActiveSsidLines(c.terse)), c.name) << c.label;
    }
}

TEST(LanNetworkInfoTest, AWifiToolIsReadUntilItExitsAndKilledWhenItHangs)
{
    // Both limits are 300 ms so that the hanging `sleep 30` does not hold up the suite; the two
    // `printf` runs have to finish within them as well.
    const WifiToolLimits quick{std::chrono::milliseconds(300), std::chrono::milliseconds(300)};
    // The octal bytes 303 251 are "é" in UTF-8, and the noise on the error stream must not be
    // mixed into the result.
    EXPECT_EQ(
        runWifiCommand(u"sh"_s, {u"-c"_s, u"printf 'SSID : Caf\\303\\251\\n'; echo noise >&2"_s}, quick),
        u"SSID : Café\n"_s);
    // Byte 377 can never occur in UTF-8, so it is decoded to U+FFFD, the mark that makes
    // `parseWifiName` give no name.
    EXPECT_EQ(runWifiCommand(u"sh"_s, {u"-c"_s, u"printf 'SSID : \\377\\n'"_s}, quick),
        QString(u"SSID : \uFFFD\n"_s));
    // A tool that hangs gives no value, whereas one that cannot be started throws; callers have to
    // handle the two apart.
    EXPECT_EQ(runWifiCommand(u"sleep"_s, {u"30"_s}, quick), std::nullopt);
    EXPECT_THROW(runWifiCommand(u"/nonexistent/wifi-tool"_s, {}, quick), std::runtime_error);
}

} // namespace
} // namespace zavod
