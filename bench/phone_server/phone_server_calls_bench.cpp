// Incoming calls on the generated customers (50,000, some with sales), a small café and 100,000
// logged calls over a year (numbers of customers, often the same few, unknown and short numbers;
// four named devices and none; ringing, handled and dismissed, some handled with an order): POST
// /api/v1/calls to its reply (the customer matched, the call logged, then enriched with the
// caller's sales and open orders) against the statements it ran, as SQLite traced them, replayed
// on the C API; GET /api/v1/calls pages 1 and 100 for the device's calls and for all of them,
// each against its statements replayed; the calls tab's search by a number and the call popup's
// first paint; then GET /api/v1/tables over 64 kept-alive connections of the load client while
// 20 calls a second are reported. Prints the plans of the statements measured and the time of
// the device filter, which has no index of its own. "--quick" for a short run that only checks
// the program.
#include "bench_harness.h"
#include "cafe/incoming_call_controller.h"
#include "cafe/incoming_call_service.h"
#include "cafe/lan_session_repository.h"
#include "cafe/orders_board_controller.h"
#include "cafe/ui/incoming_call_panel.h"
#include "cafe_dataset.h"
#include "core/await_blocking.h"
#include "core/clock.h"
#include "core/money.h"
#include "core/notification_sink.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "customers_dataset.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "lan_bench_requests.h"
#include "phone_server/lan_server_service.h"
#include "sqlite_baseline.h"
#include "statement_trace.h"
#include "temporary_home.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

// Part of the cached file's name: bump it whenever the generated rows change.
constexpr int kGeneratorVersion = 1;
constexpr int kCallLogs = 100'000;
// Customers with five or more sales who each get two open orders: the callers of the report.
constexpr int kCallers = 400;
constexpr int kConnections = 64;
// A quick run only checks the program; a sanitized build answers too slowly for 64 at once.
constexpr int kQuickConnections = 4;
constexpr int kCallsPerSecond = 20;
constexpr int kTracedReports = 5;
const QString kDevice = u"Front desk"_s;
// The day of the callers' open orders, on which the café has none, so their numbers stay unique.
const QDateTime kCallerOrdersDay(QDate(2026, 7, 1), QTime(9, 0), Qt::UTC);

const MeasureOptions kTiming{.samples = 21, .warmups = 1, .budgetMs = 3000, .minSamples = 5};
const MeasureOptions kQuickTiming{.samples = 5, .warmups = 1, .budgetMs = 300, .minSamples = 3};

class QuietSink final : public NotificationSink {
public:
    void show(const Notification&) override { }
};

CustomersDatasetSize customersSize()
{
    CustomersDatasetSize size;
    // The account entries play no part in calls: fewer of them keep the generation short.
    size.entries = 100'000;
    size.heaviestEntries = 2'000;
    return size;
}

CafeDatasetSize cafeSize()
{
    CafeDatasetSize size;
    size.tables = 40;
    size.areas = 4;
    size.waiters = 10;
    size.openOrders = 60;
    size.openDineIn = 30;
    size.pastOrders = 2'000;
    size.products = 100;
    return size;
}

// Where a call came from: most from the front desk, none from a phone paired without a name.
QVariant deviceOf(std::mt19937& random)
{
    const unsigned at = random() % 20;
    if (at < 8) {
        return kDevice;
    }
    if (at < 13) {
        return u"Kitchen line"_s;
    }
    if (at < 16) {
        return u"Bar"_s;
    }
    return at < 19 ? QVariant(u"Delivery desk"_s) : QVariant();
}

// Two open orders (a takeaway and a billed delivery) for each caller; the callers' phones.
QStringList addCallerOrders(sqlite3* db, const QString& skipId)
{
    Prepared pick(db,
        u"SELECT c.id, c.name, c.phone, c.phone_key FROM customers c WHERE c.is_active = 1 AND c.phone_key "
        u"IS NOT NULL AND c.id != ? AND (SELECT COUNT(*) FROM sales s WHERE s.customer_id = c.id) >= 5 "
        u"AND (SELECT COUNT(*) FROM customers d WHERE d.phone_key = c.phone_key) = 1 ORDER BY c.rowid LIMIT ?"_s);
    pick.text(1, skipId).integer(2, kCallers);
    Prepared insert(db,
        u"INSERT INTO orders (id, order_no, order_type, status, customer_id, customer_name, customer_phone, "
        u"phone_key, delivery_address, subtotal, total, opened_at, created_at, updated_at) VALUES (?, ?, ?, "
        u"?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    QStringList phones;
    int number = 0;
    while (pick.step()) {
        const QString id = textAt(pick.get(), 0);
        const QString name = textAt(pick.get(), 1);
        const QString phone = textAt(pick.get(), 2);
        const QString key = textAt(pick.get(), 3);
        phones << phone;
        for (const bool delivery : {false, true}) {
            ++number;
            const QString at = dateParam(kCallerOrdersDay.addSecs(qint64(number) * 30));
            insert.text(1, newId())
                .text(2, u"ORD-20260701-"_s + QString::number(number).rightJustified(4, u'0'))
                .text(3, delivery ? u"delivery"_s : u"takeaway"_s)
                .text(4, delivery ? u"billed"_s : u"open"_s)
                .text(5, id)
                .text(6, name)
                .text(7, phone)
                .text(8, key);
            if (delivery) {
                insert.text(9, u"Street "_s + QString::number(number));
            }
            insert.integer(10, 1'500 + number)
                .integer(11, 1'500 + number)
                .text(12, at)
                .text(13, at)
                .text(14, at);
            insert.step();
            insert.reset();
        }
    }
    return phones;
}

// The year of calls, oldest first, straight through the C API in the transaction already open.
void addCallLogs(sqlite3* db, std::mt19937& random)
{
    struct Known {
        QString id;
        QString phone;
        bool active;
    };
    std::vector<Known> known;
    {
        Prepared read(
            db, u"SELECT id, phone, is_active FROM customers WHERE phone_key IS NOT NULL ORDER BY rowid"_s);
        while (read.step()) {
            known.push_back(
                {textAt(read.get(), 0), textAt(read.get(), 1), sqlite3_column_int(read.get(), 2) == 1});
        }
    }
    QStringList pastOrders;
    {
        Prepared read(db, u"SELECT id FROM orders WHERE status = 'closed' ORDER BY rowid"_s);
        while (read.step()) {
            pastOrders << textAt(read.get(), 0);
        }
    }
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const QStringList shortNumbers = {u"1234"_s, u"911"_s, u"112"_s, u"4455"_s, u"0"_s};
    Prepared insert(db,
        u"INSERT INTO call_logs (id, phone, phone_key, customer_id, device_name, status, order_id, "
        u"created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    const QDateTime start(QDate(2025, 7, 1), QTime(8, 0), Qt::UTC);
    const qint64 spanMs = 365LL * 24 * 3600 * 1000;
    for (int i = 0; i < kCallLogs; ++i) {
        const unsigned kind = random() % 100;
        QString typed;
        std::optional<QString> customerId;
        if (kind < 55) {
            // Some customers call far more often than others.
            const double u = unit(random);
            const Known& caller = known[static_cast<size_t>(u * u * u * double(known.size() - 1))];
            typed = caller.phone;
            if (caller.active && random() % 10 != 0) {
                customerId = caller.id;
            }
        } else if (kind < 96) {
            const double u = unit(random);
            typed = u"07"_s + QString::number(70'000'000 + static_cast<int>(u * u * 29'999'999));
        } else {
            typed = shortNumbers.at(static_cast<int>(random() % shortNumbers.size()));
        }
        const QString phone = collapseSpaces(typed);
        const std::optional<QString> key = phoneKey(phone);
        const unsigned outcome = random() % 100;
        // The last calls of the log still ring, as they would right after a busy hour.
        const QString status = i >= kCallLogs - 30 || outcome < 2 ? u"ringing"_s
            : outcome < 64                                        ? u"handled"_s
                                                                  : u"dismissed"_s;
        const QDateTime at = start.addMSecs(qint64(i) * (spanMs / kCallLogs) + random() % 1000);
        insert.text(1, newId()).text(2, phone);
        if (key) {
            insert.text(3, *key);
        }
        if (customerId) {
            insert.text(4, *customerId);
        }
        if (const QVariant device = deviceOf(random); !device.isNull()) {
            insert.text(5, device.toString());
        }
        insert.text(6, status);
        if (status == u"handled"_s && random() % 3 == 0 && !pastOrders.isEmpty()) {
            insert.text(7, pastOrders.at(static_cast<int>(random() % pastOrders.size())));
        }
        insert.text(8, dateParam(at)).text(9, dateParam(at.addSecs(20 + random() % 200)));
        insert.step();
        insert.reset();
    }
}

struct CallsDataset {
    QString path;
    QStringList callers; // the phones of the customers with open orders and recent sales
};

CallsDataset cachedCallsDataset()
{
    const CustomersDatasetSize customers = customersSize();
    const CafeDatasetSize cafe = cafeSize();
    const QString key = u"calls-g%1-c%2-e%3-s%4-t%5-o%6-p%7-l%8-callers%9"_s.arg(kGeneratorVersion)
                            .arg(customers.customers)
                            .arg(customers.entries)
                            .arg(customers.heaviestSales)
                            .arg(cafe.tables)
                            .arg(cafe.openOrders)
                            .arg(cafe.pastOrders)
                            .arg(kCallLogs)
                            .arg(kCallers)
        + u"-seed"_s + QString::number(customers.seed);
    CallsDataset calls;
    calls.path = cachedDataset(key, [&](Connection& c) {
        startAsFirstRun(c);
        const auto started = std::chrono::steady_clock::now();
        const CustomersDataset people = generateCustomersDataset(c, customers);
        generateCafeDataset(c, cafe);
        sqlite3* db = c.raw().getHandle();
        std::mt19937 random(customers.seed + 85);
        exec(db, "PRAGMA cache_size = -262144");
        exec(db, "BEGIN");
        const QStringList callers = addCallerOrders(db, people.heaviestSalesId);
        addCallLogs(db, random);
        exec(db, "COMMIT");
        exec(db, "PRAGMA cache_size = -2000");
        refreshPlannerStatistics(c);
        std::printf("generated the customers, the café and the calls in %.1f s\n",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        return QJsonObject{{u"callers"_s, QJsonArray::fromStringList(callers)}};
    });
    for (const QJsonValue& phone : datasetFacts(calls.path).value(u"callers"_s).toArray()) {
        calls.callers << phone.toString();
    }
    return calls;
}

// The statements of one flow replayed on the C API; a statement that wrote the call's own id binds a
// fresh one instead, so that each replay logs a call of its own as the flow did.
class TracedFlow {
public:
    TracedFlow(const QStringList& traced, const QString& writtenId)
    {
        const QString quoted = u'\'' + writtenId + u'\'';
        for (const QString& sql : traced) {
            const bool writesId = !writtenId.isEmpty() && sql.contains(quoted);
            m_steps.push_back({writesId ? QString(sql).replace(quoted, u"?1"_s) : sql, writesId});
        }
    }
    int run(Statements& statements) const
    {
        int rows = 0;
        for (const Step& step : m_steps) {
            if (step.bindsId) {
                sqlite3_stmt* s = statements.get(step.sql);
                bindText(s, 1, newId());
                stepDone(statements.db(), s);
            } else {
                rows += replay(statements, {step.sql});
            }
        }
        return rows;
    }
    QStringList reads() const
    {
        QStringList out;
        for (const Step& step : m_steps) {
            if (step.sql.startsWith(u"SELECT"_s, Qt::CaseInsensitive)) {
                out << step.sql;
            }
        }
        return out;
    }

private:
    struct Step {
        QString sql;
        bool bindsId;
    };
    std::vector<Step> m_steps;
};

QByteArray bodyOf(const QByteArray& reply)
{
    return reply.mid(reply.indexOf("\r\n\r\n") + 4);
}

double percentile99(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

// POSTs a call on a connection of its own every 1/kCallsPerSecond s without waiting for the
// replies, the numbers taken in turn; the time of each reply.
class CallReporter : public QObject {
public:
    CallReporter(quint16 port, QString token, QStringList phones)
        : m_port(port)
        , m_token(std::move(token))
        , m_phones(std::move(phones))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { send(); });
        m_timer.setTimerType(Qt::PreciseTimer);
    }
    void start() { m_timer.start(1000 / kCallsPerSecond); }
    void stop() { m_timer.stop(); }
    // The times of the replies since the last take.
    std::vector<double> take() { return std::exchange(m_times, {}); }
    long failures() const { return m_failures; }
    long answered() const { return m_answered; }
    int inFlight() const { return m_inFlight; }

private:
    void send()
    {
        const QString phone = m_phones.at(static_cast<int>(m_next++ % m_phones.size()));
        auto* socket = new QTcpSocket(this);
        auto data = std::make_shared<QByteArray>();
        QElapsedTimer clock;
        clock.start();
        ++m_inFlight;
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, data, clock] {
            *data += socket->readAll();
            if (const qsizetype length = lanReplyLength(*data)) {
                m_times.push_back(double(clock.nsecsElapsed()) / 1e6);
                if (!repliedWith(data->left(length), 200)) {
                    ++m_failures;
                }
                ++m_answered;
                finish(socket);
            }
        });
        connect(socket, &QTcpSocket::errorOccurred, socket, [this, socket] {
            ++m_failures;
            finish(socket);
        });
        socket->connectToHost(QHostAddress::LocalHost, m_port);
        socket->write(lanRequest("POST", "/api/v1/calls", m_token,
            QJsonDocument(QJsonObject{{u"phone"_s, phone}}).toJson(QJsonDocument::Compact)));
    }
    void finish(QTcpSocket* socket)
    {
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
        --m_inFlight;
    }

    quint16 m_port;
    QString m_token;
    QStringList m_phones;
    QTimer m_timer;
    long m_next = 0;
    std::vector<double> m_times;
    long m_failures = 0;
    long m_answered = 0;
    int m_inFlight = 0;
};

int run(bool quick)
{
    const MeasureOptions& timing = quick ? kQuickTiming : kTiming;
    const TemporaryHome home;
    const CallsDataset dataset = cachedCallsDataset();
    require(dataset.callers.size() == kCallers, "the callers have their open orders");
    useAsServiceDatabase(dataset.path);
    DatabaseService& db = DatabaseService::instance();
    awaitBlocking(db.database());
    awaitBlocking(loadMoneySettings());
    services().registerPermanent<NotificationSink>(std::make_shared<QuietSink>());
    IncomingCallService& calls = services().registerPermanent(std::make_shared<IncomingCallService>());

    LanServerOptions options;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    options.portOverride = 0;
    // The load's connections and the reports' come from the one loopback address.
    options.limits.maxConnectionsPerPeer = 4 * kConnections;
    options.addressLister = [] { return QList<LanAddress>(); };
    auto server = std::make_unique<LanServerService>(options);
    awaitBlocking(server->init());
    require(server->serverState.value() == LanServerState::running, "the phone server runs");
    const quint16 port = server->listeningPort();

    const LanSessionRepository sessions;
    const QString callerToken
        = awaitBlocking(sessions.create(u"bench-caller"_s, kDevice, QString(LanSession::kCaller))).token;
    const ValueRows waiterRows = awaitBlocking(db.run([](Connection& c) {
        return c.rawQuery(u"SELECT id FROM waiters WHERE is_active = 1 ORDER BY username"_s);
    }));
    require(!waiterRows.isEmpty(), "the café has active waiters");
    QStringList waiterTokens;
    for (int i = 0; i < kConnections; ++i) {
        waiterTokens << awaitBlocking(
            sessions.create(u"bench-waiter-"_s + QString::number(i), u"Bench phone"_s,
                QString(LanSession::kWaiter), waiterRows.at(i % waiterRows.size()).value(u"id"_s).toString()))
                            .token;
    }

    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    // As the program's connection checks the references of the calls it logs.
    exec(handle, "PRAGMA foreign_keys = ON");
    {
        Statements statements(handle);
        QSet<QString> planned;
        const auto printPlans = [&](const std::string& name, const QStringList& reads) {
            for (const QString& sql : reads) {
                if (!planned.contains(sql)) {
                    planned.insert(sql);
                    awaitBlocking(db.run([name, sql](Connection& c) { printPlan(c, name, sql); }));
                }
            }
        };

        // The report: each POST a caller of its own, so that none falls in another's repeat window.
        int nextCaller = 0;
        const auto report = [&] {
            const QString phone = dataset.callers.at(nextCaller++ % kCallers);
            const QByteArray reply = fetchOnce(port,
                lanRequest("POST", "/api/v1/calls", callerToken,
                    QJsonDocument(QJsonObject{{u"phone"_s, phone}}).toJson(QJsonDocument::Compact)));
            require(repliedWith(reply, 200), "the call is reported");
            return QJsonDocument::fromJson(bodyOf(reply)).object().value(u"callId"_s).toString();
        };
        // The session's first use is written once a minute, not per report.
        report();
        // Each traced report with the rows its replay reads.
        std::vector<std::pair<TracedFlow, int>> reports;
        for (int i = 0; i < kTracedReports; ++i) {
            QString id;
            const QStringList traced = traceOf(db, [&] { id = report(); });
            require(!id.isEmpty(), "the report gives its call id");
            TracedFlow flow(traced, id);
            if (i == 0) {
                std::printf("phone_server_call_report: %d statements\n", static_cast<int>(traced.size()));
                for (const QString& sql : traced) {
                    std::printf("  %s\n", qPrintable(sql.left(110)));
                }
                printPlans("phone_server_call_report", flow.reads());
            }
            const int rows = flow.run(statements);
            reports.emplace_back(std::move(flow), rows);
        }
        size_t nextReplay = 0;
        measure(
            "phone_server_call_report", [&] { report(); },
            [&] {
                const auto& [flow, rows] = reports[nextReplay++ % reports.size()];
                require(flow.run(statements) == rows, "the report's baseline reads as many rows");
            },
            timing);
        require(nextCaller < kCallers, "no caller reported twice");

        // The phones' list of calls.
        for (const char* scope : {"device", "all"}) {
            for (const int page : {1, 100}) {
                const std::string name
                    = std::string("phone_server_calls_list_") + scope + "_p" + std::to_string(page);
                const QByteArray request = lanRequest("GET",
                    QByteArray("/api/v1/calls?scope=") + scope + "&page=" + QByteArray::number(page),
                    callerToken);
                const auto list = [&] {
                    const QByteArray reply = fetchOnce(port, request);
                    require(repliedWith(reply, 200), name);
                    return reply;
                };
                const QJsonObject first = QJsonDocument::fromJson(bodyOf(list())).object();
                require(first.value(u"data"_s).toArray().size() == 30, name + " lists a full page");
                std::printf("%s: total %d, %d pages\n", name.c_str(), first.value(u"total"_s).toInt(),
                    first.value(u"totalPages"_s).toInt());
                const TracedFlow flow(traceOf(db, [&] { list(); }), {});
                printPlans(name, flow.reads());
                const int rows = flow.run(statements);
                measure(
                    name, [&] { list(); }, [&] { require(flow.run(statements) == rows, name); }, timing);
            }
        }
        // The device's filter walks the call log: every row is read to count the device's calls.
        const QString deviceCount
            = u"SELECT COUNT(*) AS n FROM call_logs l WHERE l.device_name IS '"_s + kDevice + u"'"_s;
        std::vector<double> scans;
        qint64 deviceCalls = 0;
        for (int i = 0; i < (quick ? 3 : 11); ++i) {
            Prepared count(handle, deviceCount);
            scans.push_back(elapsedMs([&] { deviceCalls = count.firstInt(); }));
        }
        awaitBlocking(db.run(
            [deviceCount](Connection& c) { printPlan(c, "phone_server_calls_device_count", deviceCount); }));
        std::printf("NOTE phone_server_calls_device_scan scan_ms=%.3f device_calls=%lld of=%d (no index on "
                    "device_name, by decision; the count of the device page reads every call)\n",
            median(scans), static_cast<long long>(deviceCalls), kCallLogs);

        // The calls tab's search by a number: the busiest number, typed in another form.
        const ValueRows busiest = awaitBlocking(db.run([](Connection& c) {
            return c.rawQuery(
                u"SELECT phone_key, COUNT(*) AS n FROM call_logs WHERE phone_key IS NOT NULL GROUP BY "
                u"phone_key ORDER BY n DESC LIMIT 1"_s);
        }));
        const QString typed = u"+962 "_s + busiest.value(0).value(u"phone_key"_s).toString();
        OrdersBoardController board;
        awaitBlocking(board.setCallSearch(typed));
        std::printf("calls_tab_phone_search: %d calls of %s\n", board.callsTotal.value(), qPrintable(typed));
        require(board.callsTotal.value() == busiest.value(0).value(u"n"_s).toInt(),
            "the search finds the number");
        const TracedFlow search(traceOf(db, [&] { awaitBlocking(board.setCallSearch(typed)); }), {});
        printPlans("calls_tab_phone_search", search.reads());
        const int searchRows = search.run(statements);
        measure(
            "calls_tab_phone_search", [&] { awaitBlocking(board.setCallSearch(typed)); },
            [&] { require(search.run(statements) == searchRows, "the search's baseline"); }, timing);
    }
    sqlite3_close(handle);

    // The popup's first paint for a caller with open orders and recent sales.
    {
        const std::optional<Customer> customer
            = awaitBlocking(CustomerRepository().findCustomerByPhone(dataset.callers.front()));
        require(customer.has_value(), "the first caller is a customer");
        IncomingCall base;
        base.id = newId();
        base.phone = dataset.callers.front();
        base.receivedAt = Clock::current().now();
        base.deviceName = kDevice;
        base.customer = customer;
        const IncomingCall call = awaitBlocking(calls.enrichCall(base));
        require(
            call.openOrders.size() >= 2 && call.recentSales.size() == IncomingCallService::kRecentSalesLimit,
            "the caller has open orders and recent sales");
        QWidget window;
        window.resize(1280, 800);
        window.show();
        IncomingCallController controller(nullptr, nullptr, nullptr);
        controller.current = call;
        measureOurs(
            "incoming_call_popup_first_paint",
            [&] {
                auto* panel = new IncomingCallPanel(controller, &window);
                panel->show();
                const QPixmap shot = panel->grab();
                require(!shot.isNull(), "the popup paints");
                delete panel;
            },
            timing);
        window.close();
    }

    // GET /api/v1/tables under load while calls are reported.
    std::vector<std::unique_ptr<QTemporaryFile>> files;
    QStringList requestFiles;
    for (const QString& token : waiterTokens) {
        const QByteArray request = lanRequest("GET", "/api/v1/tables", token);
        require(repliedWith(fetchOnce(port, request), 200), "the tables are listed");
        requestFiles << writeRequestFile(files, request);
    }
    const ValueRows numbers = awaitBlocking(db.run([](Connection& c) {
        return c.rawQuery(u"SELECT MIN(phone) AS phone FROM call_logs WHERE phone_key IS NOT NULL GROUP BY "
                          u"phone_key ORDER BY MIN(rowid) LIMIT 2000"_s);
    }));
    QStringList phones;
    for (const ValueRow& row : numbers) {
        phones << row.value(u"phone"_s).toString();
    }
    CallReporter reporter(port, callerToken, phones);
    LanLoadRuns runs;
    std::vector<double> callTimes;
    const double warmup = quick ? 0.5 : 1;
    const double measured = quick ? 1 : 3;
    reporter.start();
    for (int i = 0; i < (quick ? 1 : 3); ++i) {
        const long before = reporter.answered();
        const LanLoad load = runLanLoad(port, quick ? kQuickConnections : kConnections, warmup, measured,
            requestFiles.mid(0, quick ? kQuickConnections : kConnections));
        require(load.errors == 0, "every GET /api/v1/tables answered with 200");
        const std::vector<double> times = reporter.take();
        std::printf("run %d: %.0f requests/s p99 %.3f ms; %ld calls reported meanwhile, p99 %.3f ms\n", i + 1,
            load.rps, load.p99Ms, reporter.answered() - before, percentile99(times));
        runs.add(load);
        callTimes.insert(callTimes.end(), times.begin(), times.end());
    }
    reporter.stop();
    const auto idle = [&] { return reporter.inFlight() == 0; };
    QElapsedTimer settle;
    settle.start();
    while (!idle() && settle.elapsed() < 10'000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    require(reporter.inFlight() == 0 && reporter.failures() == 0, "every call reported with 200");
    std::printf(
        "NOTE phone_server_tables_with_calls requests_per_s=%.0f connections=%d calls_per_s=%d "
        "calls_reported=%ld call_median_ms=%.3f call_p99_ms=%.3f (goal: at least 5000 requests/s, p99 "
        "at most 20 ms; median_ms is the server's time per request)\n",
        runs.rps(), quick ? kQuickConnections : kConnections, kCallsPerSecond, reporter.answered(),
        median(callTimes), percentile99(callTimes));
    runs.print("phone_server_tables_with_calls");

    awaitBlocking(server->stop());
    server.reset();
    awaitBlocking(db.close());
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int count = 1;
    QApplication app(count, argv);
    return zavod::bench::runGuarded([quick] { return zavod::run(quick); });
}
