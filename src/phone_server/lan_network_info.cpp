/*
 * Finds the IPv4 addresses under which phones could reach this machine, and the name of its Wi-Fi
 * network. `listLanAddresses` gathers the raw pairs of address and adapter name;
 * `rankLanAddresses` filters them, asks `classifyLanAdapter` about each one it keeps, and sorts.
 * The Wi-Fi name takes a separate path: `readWifiName` runs the tool on a worker thread and hands
 * its text to `parseWifiName`, which cleans each candidate with `normalizeWifiName`. Nothing is
 * remembered between calls.
 */
#include "phone_server/lan_network_info.h"

#include "core/async.h"
#include "phone_server/lan_address_rules.h"
#include "platform/wifi_tool.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

bool containsAny(const QString& text, std::initializer_list<QString> needles)
{
    return std::any_of(needles.begin(), needles.end(), [&](const QString& n) { return text.contains(n); });
}

bool startsWithAny(const QString& text, std::initializer_list<QString> prefixes)
{
    return std::any_of(
        prefixes.begin(), prefixes.end(), [&](const QString& p) { return text.startsWith(p); });
}

// The marks Windows' tools put around right-to-left text, and the byte-order mark.
bool isDirectionMark(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

QString withoutDirectionMarks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!isDirectionMark(c.unicode())) {
            out.append(c);
        }
    }
    return out;
}

} // namespace

QList<LanAddress> listLanAddresses()
{
    QList<LanAddress> out;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const QString name = iface.humanReadableName();
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isLinkLocal()) {
                continue;
            }
            out.append(LanAddress{ip.toString(), name});
        }
    }
    return out;
}

LanAdapterKind classifyLanAdapter(const QString& adapterName, const QString& address)
{
    // The address is tested before the name, so an adapter in this range is virtual even when it
    // is called "Ethernet" or "Wi-Fi".
    if (address.trimmed().startsWith(u"192.168.56."_s)) {
        return LanAdapterKind::virtual_;
    }
    const QString name = adapterName.toLower();
    // The virtual words must be tried before the Wi-Fi and wired ones, because such names often
    // contain both: "vEthernet (WSL)" contains "ethernet", and "Local Area Connection* 2" would
    // pass as wired without the "*" entry. The name is already in lower case, so new words must be
    // too.
    if (containsAny(name,
            {u"virtualbox"_s, u"vbox"_s, u"host-only"_s, u"hostonly"_s, u"vmware"_s, u"vmnet"_s,
                u"vethernet"_s, u"hyper-v"_s, u"wsl"_s, u"docker"_s, u"loopback"_s, u"pseudo"_s, u"npcap"_s,
                u"tap-"_s, u"tunnel"_s, u"teredo"_s, u"isatap"_s, u"vpn"_s, u"zerotier"_s, u"tailscale"_s,
                u"hamachi"_s, u"radmin"_s, u"wireguard"_s, u"openvpn"_s, u"nordlynx"_s, u"bluetooth"_s,
                u"virtual"_s, u"*"_s})) {
        return LanAdapterKind::virtual_;
    }
    if (containsAny(name, {u"wi-fi"_s, u"wifi"_s, u"wlan"_s, u"wireless"_s, u"واي فاي"_s, u"لاسلكي"_s})) {
        return LanAdapterKind::wifi;
    }
    if (containsAny(name, {u"ethernet"_s, u"local area connection"_s, u"إيثرنت"_s, u"ايثرنت"_s})) {
        return LanAdapterKind::wired;
    }
    // Linux names its interfaces by kind and place (wlp2s0, enp3s0, eth0), and its bridges and
    // tunnels by prefixes of their own; without these the QR codes would carry a container bridge.
    if (startsWithAny(name,
            {u"veth"_s, u"virbr"_s, u"br-"_s, u"lxc"_s, u"vnet"_s, u"tun"_s, u"tap"_s, u"wg"_s, u"zt"_s})) {
        return LanAdapterKind::virtual_;
    }
    // Two or three letters are matched only at the start, after the longer words had their turn;
    // anywhere else in a name they would match by accident, as "en" does in "Silent".
    if (name.startsWith(u"wl"_s)) {
        return LanAdapterKind::wifi;
    }
    if (startsWithAny(name, {u"en"_s, u"eth"_s})) {
        return LanAdapterKind::wired;
    }
    return LanAdapterKind::unknown;
}

QStringList rankLanAddresses(const QList<LanAddress>& addresses)
{
    // The octets are kept beside the text so that ties can be sorted by number.
    struct Ranked {
        int rank;
        std::array<int, 4> octets;
        QString text;
    };
    // Keyed by the trimmed text, so an address reported by several adapters ends up once in the
    // result.
    std::map<QString, Ranked> best;
    for (const LanAddress& entry : addresses) {
        const QString text = entry.address.trimmed();
        const auto octets = parseIpv4Octets(text);
        if (!octets) {
            continue;
        }
        const int a = (*octets)[0];
        const int b = (*octets)[1];
        // The input may come from elsewhere than `listLanAddresses`, so loopback and link-local
        // addresses are dropped here again, along with those starting with 0.
        if (a == 0 || a == 127 || (a == 169 && b == 254)) {
            continue;
        }
        // 3 stands for any address outside the three private ranges; the smaller numbers are the
        // private ranges in order of preference.
        int range = 3;
        if (a == 192 && b == 168) {
            range = 0;
        } else if (a == 10) {
            range = 1;
        } else if (a == 172 && b >= 16 && b <= 31) {
            range = 2;
        }
        const int kind = static_cast<int>(classifyLanAdapter(entry.adapterName, text));
        const int rank = (range == 3 ? 1000 : 0) + 10 * kind + range;
        auto [it, inserted] = best.try_emplace(text, Ranked{rank, *octets, text});
        // For a repeated address the best adapter counts, whatever the order of the input.
        if (!inserted && rank < it->second.rank) {
            it->second.rank = rank;
        }
    }
    std::vector<Ranked> sorted;
    sorted.reserve(best.size());
    for (auto& [text, ranked] : best) {
        sorted.push_back(ranked);
    }
    std::sort(sorted.begin(), sorted.end(), [](const Ranked& l, const Ranked& r) {
        return l.rank != r.rank ? l.rank < r.rank : l.octets < r.octets;
    });
    QStringList out;
    out.reserve(static_cast<qsizetype>(sorted.size()));
    for (const Ranked& r : sorted) {
        out.append(r.text);
    }
    return out;
}

std::optional<QString> parseWifiName(const QString& output)
{
    const QStringList lines = output.split(u'\n');
    for (const QString& line : lines) {
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0) {
            continue;
        }
        // The marks go first because `trimmed` does not see them as spaces. The whole key is
        // compared, so "BSSID" does not match.
        if (withoutDirectionMarks(line.left(colon)).trimmed() != u"SSID"_s) {
            continue;
        }
        // Everything after the first colon is the value, so a name with colons of its own stays
        // whole. An unusable value does not end the search.
        if (auto name = normalizeWifiName(line.mid(colon + 1))) {
            return name;
        }
    }
    return std::nullopt;
}

std::optional<QString> normalizeWifiName(const std::optional<QString>& name)
{
    // U+FFFD is what decoders put in place of bytes they cannot read. The real name is lost then,
    // so the whole name is refused, not just that character.
    if (!name || name->contains(QChar(0xFFFD))) {
        return std::nullopt;
    }
    QString out;
    out.reserve(name->size());
    for (const QChar c : *name) {
        const char16_t u = c.unicode();
        if (isDirectionMark(u) || u <= 0x1F || u == 0x7F) {
            continue;
        }
        out.append(c);
    }
    // Trimming comes last, so that spaces which stood behind a removed mark go too.
    out = out.trimmed();
    if (out.isEmpty()) {
        return std::nullopt;
    }
    return out;
}

QCoro::Task<std::optional<QString>> readWifiName(
    std::shared_ptr<WifiTool> tool, std::chrono::milliseconds limit)
{
    using Result = Outcome<std::optional<QString>>;
    // The worker owns the tool: a run that outlives the limit finishes on its own under the
    // tool's limits.
    QFutureWatcher<Result> watcher;
    // The lambda holds its own share of the tool, since the worker may still be running when this
    // coroutine has returned.
    watcher.setFuture(
        QtConcurrent::run([tool = std::move(tool)] { return Result::capture([&] { return tool->run(); }); }));
    std::optional<QString> output;
    try {
        if (!watcher.isFinished()) {
            const auto finished = co_await qCoro(&watcher, &QFutureWatcherBase::finished, limit);
            // An empty wait result means that the time ran out, but the run may have ended just
            // then; its result is still taken in that case.
            if (!finished && !watcher.isFinished()) {
                throw std::runtime_error("no answer within " + std::to_string(limit.count()) + " ms");
            }
        }
        output = watcher.future().result().take();
    } catch (const std::exception& e) {
        qWarning().noquote() << u"Wi-Fi name unavailable: "_s + QString::fromUtf8(e.what());
        co_return std::nullopt;
    }
    // No output is an ordinary answer, not a failure, so nothing is logged.
    if (!output) {
        co_return std::nullopt;
    }
    co_return parseWifiName(*output);
}

} // namespace zavod
