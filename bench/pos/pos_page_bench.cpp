// The till as a cashier uses it, on the generated catalogue of 100,000 products, with the selling
// page shown off screen: (a) a scanner burst typed into the page until its cart line is shown,
// (b) the same burst until the page has settled (the grid showing the code's search too), and
// (c) pressing pay on a settled cart of two lines (put in and painted outside the measured time)
// until the page has painted the empty cart again, the receipt sent to a printer on a loopback port
// afterwards. Medians over 100 sales. The baselines run the same statements straight on the
// SQLite C API, as SQLite traced them: for (a) the scan's look-up of the code, for (b) every
// product query the scan ran; for (c) the sale's writes, in one transaction, with fresh ids each
// time.
#include "bench_harness.h"
#include "catalogue_dataset.h"
#include "core/async.h"
#include "core/await_blocking.h"
#include "core/notification_sink.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "data/database_service.h"
#include "data/settings_repository.h"
#include "dataset_cache.h"
#include "pos/pos_binding.h"
#include "pos/pos_catalogue.h"
#include "pos/pos_controller.h"
#include "pos/ui/cart_panel.h"
#include "pos/ui/empty_cart_view.h"
#include "pos/ui/pos_body.h"
#include "pos/ui/pos_view.h"
#include "printing/printer_service.h"
#include "shifts/shift_repository.h"
#include "sqlite_baseline.h"
#include "statement_trace.h"
#include "temporary_home.h"
#include "users/session_service.h"
#include "users/user_repository.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

const MeasureOptions kSales{.samples = 100, .warmups = 2};
const QString kPassword = u"bench-cashier-1"_s;

class QuietSink final : public NotificationSink {
public:
    void show(const Notification&) override { }
};

void spinUntil(const std::function<bool()>& done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Looks after every pass over the events, so that a measure ends with the event that showed its
// answer, not with whatever else the loop went on to handle in the same few milliseconds.
void spinEachPassUntil(const std::function<bool()>& done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Counts the paints that reach one widget.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget& widget) { widget.installEventFilter(this); }
    int value() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++m_count;
        }
        return false;
    }

private:
    int m_count = 0;
};

// A receipt printer that takes every byte and says nothing.
class LoopbackPrinter : public QObject {
public:
    LoopbackPrinter()
    {
        if (!m_server.listen(QHostAddress::LocalHost)) {
            throw std::runtime_error("no loopback port for the printer");
        }
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket,
                    [socket] { m_bytes += socket->readAll().size(); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    static inline qint64 m_bytes = 0;

private:
    QTcpServer m_server;
};

// Lets the paints under a widget finish: a flow timed from a settled page starts once what it was
// set up with has been laid out and painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(const QWidget& root)
        : m_root(root)
    {
    }

    // Delivers what is posted (layouts, paints) until a round paints nothing under the root; a
    // blinking caret elsewhere cannot hold it, and the rounds are bounded all the same.
    void settle()
    {
        qApp->installEventFilter(this);
        for (int round = 0; round < 50; ++round) {
            m_paints = 0;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (m_paints == 0) {
                break;
            }
        }
        qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && (watched == &m_root || m_root.isAncestorOf(static_cast<QWidget*>(watched)))) {
            ++m_paints;
        }
        return false;
    }

private:
    const QWidget& m_root;
    int m_paints = 0;
};

void sendKey(QWidget& window, int key, const QString& text)
{
    QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void typeBurst(QWidget& window, const QString& code)
{
    for (QChar c : code) {
        sendKey(window, c.toUpper().unicode(), QString(c));
    }
    sendKey(window, Qt::Key_Return, u"\r"_s);
}

// The writes of a traced checkout's transaction, with each id it made replaced by a fresh one per
// run.
class SaleWrites {
public:
    SaleWrites(const QStringList& traced, const QStringList& madeIds)
        : m_ids(madeIds)
    {
        for (const QString& sql : traced) {
            // The audit entry is written after the sale's transaction, not in it.
            const QString head = sql.trimmed().left(6).toUpper();
            if ((head == u"INSERT"_s || head == u"UPDATE"_s) && !sql.contains(u"audit_logs"_s)) {
                m_writes << sql;
            }
        }
    }
    qsizetype size() const { return m_writes.size(); }

    void run(sqlite3* db)
    {
        ++m_round;
        exec(db, "BEGIN IMMEDIATE");
        for (QString sql : std::as_const(m_writes)) {
            for (const QString& id : std::as_const(m_ids)) {
                sql.replace(id, id + u"-b"_s + QString::number(m_round));
            }
            exec(db, sql.toUtf8().constData());
        }
        exec(db, "COMMIT");
    }

private:
    QStringList m_writes;
    QStringList m_ids;
    int m_round = 0;
};

int run()
{
    const bench::TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    useAsServiceDatabase(
        cachedCatalogue(CatalogueStart::firstRun, u"statistics-1"_s, [](Connection& c, const Catalogue&) {
            refreshPlannerStatistics(c);
        }).path);
    awaitBlocking(db.database());
    // Codes of plain products that go straight into the cart: no variants, no expiry warning.
    const QStringList codes = awaitBlocking(db.run([](Connection& c) {
        QStringList found;
        for (const QVariantMap& row :
            c.rawQuery(u"SELECT barcode FROM products WHERE barcode IS NOT NULL AND has_variants = 0"
                       " AND expiry_date IS NULL AND is_active = 1 ORDER BY id LIMIT 400"_s)) {
            found << row.value(u"barcode"_s).toString();
        }
        return found;
    }));
    require(codes.size() >= 300, "enough plain product barcodes");
    std::printf("the catalogue: %d products in %s\n", kCatalogueProducts, qPrintable(db.databasePath()));

    services().registerPermanent<NotificationSink>(std::make_shared<QuietSink>());
    auto& session = services().registerPermanent(std::make_shared<SessionService>());
    User cashier;
    cashier.username = u"bench_cashier"_s;
    cashier.fullName = u"Bench Cashier"_s;
    cashier.role = UserRole::manager;
    cashier = awaitBlocking(UserRepository().create(cashier, kPassword, std::nullopt));
    awaitBlocking(session.signInWithPassword(cashier.username, kPassword));
    awaitBlocking(ShiftRepository().openShift(0, cashier.id));

    LoopbackPrinter printerPort;
    awaitBlocking(
        SettingsRepository().setMany({{u"printer_mode"_s, u"lan"_s}, {u"printer_ip"_s, u"127.0.0.1"_s},
            {u"printer_port"_s, QString::number(printerPort.port())}, {u"auto_print_receipt"_s, u"1"_s},
            {u"open_drawer_on_sale"_s, u"0"_s}, {u"checkout_mode"_s, u"direct"_s}}));
    auto printer = std::make_shared<PrinterService>();
    awaitBlocking(printer->reloadConfig());
    services().registerPermanent(printer);
    services().registerPermanent(std::make_shared<ScannerInputService>());

    PosController& controller = PosBinding::bind(u"bench-pos"_s);
    spinUntil([&] { return !controller.loading.value() && controller.shift.value().has_value(); });
    QWidget window;
    window.resize(1280, 800);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new PosView(controller, PosPageActions{});
    layout->addWidget(view);
    window.show();
    window.activateWindow();
    spinUntil([&] { return window.focusWidget() == view->body(); });
    const CartPanel& cart = *view->body()->cartPanel();

    int next = 0;
    const auto emptyCart = [&] {
        if (!controller.cart.value().isEmpty()) {
            controller.resetSale();
            spinUntil([&] { return cart.showsEmptyCart(); });
        }
    };
    const auto settled = [&] { spinUntil([&] { return !controller.loading.value(); }); };
    // One scan of the next code into an empty cart, until its row is on the page.
    const auto scanToLine = [&] {
        typeBurst(window, codes.at(next++ % codes.size()));
        spinUntil([&] { return cart.rows().size() == 1; });
    };
    // The same, until the grid has shown the code's search as well.
    const auto scanOnce = [&] {
        emptyCart();
        typeBurst(window, codes.at(next++ % codes.size()));
        spinUntil([&] { return cart.rows().size() == 1 && !controller.loading.value(); });
    };
    scanOnce();
    const QStringList scanStatements = traceOf(db, scanOnce);
    const QString lookedUp = codes.at(next++ % codes.size());
    const QStringList lookUpStatements = traceOf(db, [&] {
        awaitBlocking(db.run([lookedUp](Connection& c) { return PosCatalogue::findScanMatch(c, lookedUp); }));
    });
    emptyCart();
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    int salesMade = 0;
    {
        Statements statements(handle);
        const int scanRows = replay(statements, scanStatements);
        const int lookUpRows = replay(statements, lookUpStatements);
        std::printf("a scan runs %d statements (%d rows), %d of them (%d rows) its look-up\n",
            static_cast<int>(scanStatements.size()), scanRows, static_cast<int>(lookUpStatements.size()),
            lookUpRows);
        MeasureOptions toLine = kSales;
        toLine.afterOurs = [&] {
            settled();
            emptyCart();
        };
        measure(
            "pos_page_scan_to_cart_line", scanToLine,
            [&] { require(replay(statements, lookUpStatements) == lookUpRows, "baseline look-up"); }, toLine);
        measure(
            "pos_page_scan_to_page_settled", scanOnce,
            [&] { require(replay(statements, scanStatements) == scanRows, "baseline scan"); }, kSales);

        // Two lines, put in and painted outside the measured time; then pay, until the page has
        // painted the empty cart: the next customer's lines may go in from there. The receipt goes
        // out after that, outside the measured time too.
        PaintWatch painted(cart);
        const auto twoLines = [&] {
            emptyCart();
            controller.addProductQty1(controller.products.value().first());
            controller.addProductQty1(controller.products.value().last());
            spinUntil([&] { return cart.rows().size() == 2 && !cart.showsEmptyCart(); });
            painted.settle();
        };
        const PaintCount emptyPaints(*cart.emptyView());
        qint64 printedBefore = 0;
        const auto payOnce = [&] {
            printedBefore = LoopbackPrinter::m_bytes;
            const int paintsBefore = emptyPaints.value();
            runDetached(u"bench.pay"_s, controller.pay());
            spinEachPassUntil([&] {
                return controller.cart.value().isEmpty() && cart.showsEmptyCart()
                    && emptyPaints.value() > paintsBefore;
            });
            ++salesMade;
        };
        const auto receiptOut = [&] {
            spinUntil(
                [&] { return !controller.checkoutBusy.value() && LoopbackPrinter::m_bytes > printedBefore; });
        };
        const auto payAndPrint = [&] {
            twoLines();
            payOnce();
            receiptOut();
        };
        awaitBlocking(controller.search(QString()));
        spinUntil([&] { return !controller.loading.value(); });
        payAndPrint();
        const QStringList payStatements = traceOf(db, payAndPrint);
        const QStringList madeIds = awaitBlocking(db.run([](Connection& c) {
            QStringList ids;
            const ValueRows sale = c.rawQuery(
                u"SELECT id, invoice_no FROM sales ORDER BY created_at DESC, rowid DESC LIMIT 1"_s);
            const QString saleId = sale.first().value(u"id"_s).toString();
            ids << saleId << sale.first().value(u"invoice_no"_s).toString();
            for (const QString& table : {u"sale_items"_s, u"sale_payments"_s}) {
                for (const QVariantMap& row :
                    c.rawQuery(u"SELECT id FROM "_s + table + u" WHERE sale_id = ?"_s, {saleId})) {
                    ids << row.value(u"id"_s).toString();
                }
            }
            for (const QVariantMap& row :
                c.rawQuery(u"SELECT id FROM stock_movements WHERE reference_id = ? OR reference_id = ?"_s,
                    {saleId, sale.first().value(u"invoice_no"_s).toString()})) {
                ids << row.value(u"id"_s).toString();
            }
            return ids;
        }));
        SaleWrites writes(payStatements, madeIds);
        std::printf("a sale runs %d statements, %d of them writes\n", static_cast<int>(payStatements.size()),
            static_cast<int>(writes.size()));
        MeasureOptions toCleared = kSales;
        toCleared.beforeOurs = twoLines;
        toCleared.afterOurs = receiptOut;
        measure(
            "pos_page_pay_to_cart_cleared", payOnce, [&] { writes.run(handle); }, toCleared);
    }
    sqlite3_close(handle);
    std::printf(
        "%d sales, %lld receipt bytes\n", salesMade, static_cast<long long>(LoopbackPrinter::m_bytes));
    window.close();
    services().removeScope(u"bench-pos"_s);
    awaitBlocking(db.close());
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return zavod::bench::runGuarded(zavod::run);
}
