/*
 * Builds ESC/POS jobs for receipts, test pages and the cash drawer and passes them to sendBytes(),
 * which picks the LAN or spooler transport from m_config. A receipt is first drawn as a picture
 * and falls back to text mode when that fails; both ways load the capability profile, then the
 * logo. The configuration, the kept profile and the prepared logo stay with the service, and
 * workers get copies. The receipt and test page coroutines hold a QPointer to the service and stop
 * when a wait outlives it. init() loads the configuration before it subscribes to settings events;
 * close() ends the subscription.
 */
#include "printing/printer_service.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/regular_file.h"
#include "core/service_registry.h"
#include "core/stack_trace.h"
#include "core/translations.h"
#include "platform/spooler.h"
#include "printing/escpos_generator.h"
#include "printing/lan_printer.h"
#include "printing/printer_exception.h"
#include "printing/printer_test_page.h"
#include "printing/receipt_logo.h"
#include "printing/spooler_printer.h"
#include "printing/text_receipt.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <exception>
#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Carries a prepared logo and the key it was made under to the worker and back by value, so the
// worker never touches the service's members.
struct PreparedLogo {
    QString key;
    QImage image;
};

// Worker thread: the logo file prepared for the paper, or the cached one while the file, its
// path, the logo size and the width are unchanged; none when no file is there.
std::optional<PreparedLogo> prepareLogoFile(const QString& path, int logoSize, int width, PreparedLogo cached)
{
    const QFileInfo file(path);
    if (!file.exists()) {
        return std::nullopt;
    }
    PreparedLogo prepared;
    // Joins what the picture depends on, so a change in one part gives a different key: a
    // 5120-byte file at size 2 for 576 dots ends in |5120|2|576, after the path and the
    // modification time in milliseconds.
    prepared.key = path + u'|' + QString::number(file.lastModified().toMSecsSinceEpoch()) + u'|'
        + QString::number(file.size()) + u'|' + QString::number(logoSize) + u'|' + QString::number(width);
    // Until a logo has been prepared the kept image is null, so the null check sends such a call
    // on to decode the file.
    if (prepared.key == cached.key && !cached.image.isNull()) {
        return cached;
    }
    QImage decoded;
    // rasterizeLogo() catches the exception, logs it and yields no bytes, so an undecodable logo
    // does not stop the receipt.
    if (!decoded.loadFromData(readRegularFile(path))) {
        throw std::runtime_error("the picture could not be decoded");
    }
    prepared.image = prepareReceiptLogo(decoded, logoSize, width);
    return prepared;
}

} // namespace

PrinterService::PrinterService()
    : PrinterService(systemSpooler())
{
}

// The profile loader is only stored here; loadCapabilityProfile() runs it on first need.
PrinterService::PrinterService(std::shared_ptr<Spooler> spooler)
    : m_spooler(std::move(spooler))
    , m_profileLoader([] { return loadEscPosCapabilityProfile(u"default"_s); })
    , m_rasterizer(rasterizeReceipt)
{
}

PrinterService::~PrinterService() = default;

QCoro::Task<PrinterService*> PrinterService::init()
{
    // Comes before the subscription: a failed first read throws out of init() with nothing
    // subscribed.
    co_await reloadConfig();
    if (ChangeEventBus* bus = services().find<ChangeEventBus>()) {
        m_subscription = bus->on({DataDomain::settings});
        // With the service as context object, Qt drops the connection when the service is
        // destroyed, so the lambda does not run on a dead one.
        connect(m_subscription.get(), &ChangeSubscription::delivered, this, [this] {
            // A failed reload keeps the configuration in force.
            runDetached(u"PrinterService.reloadConfig"_s, reloadConfig());
        });
    }
    co_return this;
}

QCoro::Task<> PrinterService::reloadConfig()
{
    // The read can outlast the service. The QPointer lives in the coroutine frame and becomes null
    // when the service is destroyed, so it can be tested before a member is touched.
    QPointer<PrinterService> self(this);
    const QHash<QString, QString> settings = co_await m_settings.getAll();
    if (!stillAlive(self)) {
        co_return;
    }
    m_config = PrinterConfig::fromSettings(settings);
}

void PrinterService::close()
{
    // Clearing the pointer makes a second close() do nothing, as does a close() when no bus was
    // found.
    if (m_subscription) {
        m_subscription->cancel();
        m_subscription.reset();
    }
}

QCoro::Task<> PrinterService::sendBytes(QByteArray bytes)
{
    if (bytes.isEmpty()) {
        co_return;
    }
    // One copy taken before the first wait decides both transport and target, so the two cannot
    // come from different configurations.
    const PrinterConfig config = m_config;
    if (config.mode == PrinterMode::lan) {
        co_await sendToLanPrinter(config, std::move(bytes));
    } else {
        co_await sendToSpoolerPrinter(config.printerName, std::move(bytes));
    }
}

// Neither transport touches the service after its first wait, so neither needs a liveness check.
QCoro::Task<> PrinterService::sendToLanPrinter(PrinterConfig config, QByteArray bytes)
{
    // The zavod:: prefix is needed: the member of the same name hides the free function, and its
    // two parameters do not fit these three arguments.
    co_await zavod::sendToLanPrinter(config.printerIp, config.printerPort, std::move(bytes));
}

QCoro::Task<> PrinterService::sendToSpoolerPrinter(QString name, QByteArray bytes)
{
    if (name.isEmpty()) {
        throw PrinterException(u"No USB printer selected. Choose a printer in Settings > Printing."_s);
    }
    // The worker shares ownership of the spooler, which therefore stays alive even if the service
    // is destroyed during the write.
    co_await runOnWorker(
        [spooler = m_spooler, name, bytes] { writeToSpoolerPrinter(*spooler, name, bytes); });
}

QCoro::Task<> PrinterService::openCashDrawer()
{
    co_await sendBytes(EscPosGenerator::drawerPulseCommand());
}

QCoro::Task<> PrinterService::printTestPage()
{
    QPointer<PrinterService> self(this);
    const EscPosCapabilityProfile profile = co_await loadCapabilityProfile();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await sendBytes(buildPrinterTestPage(m_config, profile, Clock::current().now()));
}

QCoro::Task<> PrinterService::printReceipt(Receipt receipt)
{
    QPointer<PrinterService> self(this);
    const QByteArray bytes = co_await buildReceiptBytes(std::move(receipt));
    if (!stillAlive(self)) {
        co_return;
    }
    co_await sendBytes(bytes);
}

QCoro::Task<QByteArray> PrinterService::buildReceiptBytes(Receipt receipt)
{
    QPointer<PrinterService> self(this);
    // co_await is not allowed inside a catch handler, so the handler only records the message and
    // stack trace, and the text fallback runs after it.
    QString failure;
    try {
        // Passes a copy of the receipt, as the fallback still needs the original. Awaiting inside
        // the try is what brings an exception from the worker to the handler below.
        co_return co_await buildRasterReceipt(receipt);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what()) + u'\n' + stackTrace();
    }
    if (!stillAlive(self)) {
        co_return QByteArray();
    }
    qWarning().noquote() << u"PrinterService: raster receipt failed, falling back to text mode: "_s + failure;
    co_return co_await buildTextReceipt(std::move(receipt));
}

QCoro::Task<QByteArray> PrinterService::buildRasterReceipt(Receipt receipt)
{
    QPointer<PrinterService> self(this);
    const EscPosCapabilityProfile profile = co_await loadCapabilityProfile();
    if (!stillAlive(self)) {
        co_return QByteArray();
    }
    const QByteArray logo = co_await rasterizeLogo(EscPosGenerator(profile, m_config.paperWidthMm));
    if (!stillAlive(self)) {
        co_return QByteArray();
    }
    // Language, labels, configuration and rasterizer are all read before the worker starts, which
    // then uses its own copies. An empty language is passed on as none, which means left to right.
    const QString language = AppTranslations::instance().currentLanguage();
    // Drawing the receipt takes tens of milliseconds: on a worker, so that the till shows the
    // next sale's empty cart and takes its first scan while the last receipt is still drawn.
    co_return co_await runOnWorker(
        [receipt = std::move(receipt), labels = ReceiptLabels::translated(), config = m_config, profile, logo,
            language = language.isEmpty() ? std::nullopt : std::optional(language),
            rasterizer = m_rasterizer] {
            return zavod::buildRasterReceipt(receipt, labels, config, profile, logo, language, rasterizer);
        });
}

QCoro::Task<QByteArray> PrinterService::buildTextReceipt(Receipt receipt)
{
    QPointer<PrinterService> self(this);
    const EscPosCapabilityProfile profile = co_await loadCapabilityProfile();
    if (!stillAlive(self)) {
        co_return QByteArray();
    }
    const QByteArray logo = co_await rasterizeLogo(EscPosGenerator(profile, m_config.paperWidthMm));
    if (!stillAlive(self)) {
        co_return QByteArray();
    }
    // Runs without a worker, unlike the raster variant, so m_config can be read directly after the
    // liveness check.
    co_return zavod::buildTextReceipt(receipt, m_config, profile, logo);
}

QCoro::Task<QByteArray> PrinterService::rasterizeLogo(EscPosGenerator generator)
{
    QPointer<PrinterService> self(this);
    // Path and size are copied because a reload may replace m_config while the worker runs.
    const QString path = m_config.logoPath;
    if (!m_config.showLogo || path.isEmpty()) {
        co_return QByteArray();
    }
    const int width = generator.paper().printableDots;
    const int size = m_config.logoSize;
    std::optional<PreparedLogo> logo;
    try {
        // Off the UI thread: the path may name anything, and a sale must not wait on it.
        logo = co_await runOnWorker([path, size, width, cached = PreparedLogo{m_logoKey, m_logo}] {
            return prepareLogoFile(path, size, width, cached);
        });
    } catch (const std::exception& e) {
        qWarning().noquote() << u"PrinterService: could not load logo \""_s + path + u"\": "_s
                + QString::fromUtf8(e.what());
        co_return QByteArray();
    }
    // The service is checked first because the next steps write to its members. A missing file
    // ends here too, without a log line and with the earlier prepared picture still kept.
    if (!stillAlive(self) || !logo) {
        co_return QByteArray();
    }
    // Key and image are stored with no wait between them, so overlapping calls cannot leave one
    // call's key beside another's image; the last to finish wins. The pair is kept even if the
    // encoding below fails.
    m_logoKey = logo->key;
    m_logo = logo->image;
    try {
        // Returns just the image command, whatever the generator already held: with 12 bytes
        // before the call, start is 12 and mid(12) skips them.
        const qsizetype start = generator.bytes().size();
        generator.rasterImage(logo->image);
        co_return generator.bytes().mid(start);
    } catch (const std::exception& e) {
        qWarning().noquote() << u"PrinterService: logo rasterization failed: "_s
                + QString::fromUtf8(e.what());
    }
    co_return QByteArray();
}

QCoro::Task<QStringList> PrinterService::listInstalledPrinters()
{
    co_return co_await runOnWorker([spooler = m_spooler] { return listSpoolerPrinters(*spooler); });
}

QCoro::Task<EscPosCapabilityProfile> PrinterService::loadCapabilityProfile()
{
    // When the loader throws, m_profile stays empty. Under buildReceiptBytes() the loader can then
    // run twice for one receipt, once for the raster attempt and once for the text fallback, and
    // the second failure reaches the caller.
    if (!m_profile) {
        try {
            m_profile = m_profileLoader();
        } catch (const std::exception& e) {
            throw PrinterException(
                u"Failed to load the ESC/POS capability profile: "_s + QString::fromUtf8(e.what()));
        }
    }
    // A copy: QCoro's co_return moves from a non-const lvalue, which would empty the kept profile.
    co_return EscPosCapabilityProfile(*m_profile);
}

void PrinterService::setCapabilityProfileLoaderForTests(std::function<EscPosCapabilityProfile()> loader)
{
    m_profileLoader = std::move(loader);
    // Without this, a profile already kept would go on being returned and the new loader would not
    // run.
    m_profile.reset();
}

void PrinterService::setReceiptRasterizerForTests(ReceiptRasterizer rasterizer)
{
    m_rasterizer = std::move(rasterizer);
}

PrinterService* findPrinterService()
{
    return services().find<PrinterService>();
}

} // namespace zavod
