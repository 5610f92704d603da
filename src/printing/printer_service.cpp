#include "printing/printer_service.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/service_registry.h"
#include "platform/spooler.h"
#include "printing/escpos_generator.h"
#include "printing/lan_printer.h"
#include "printing/printer_exception.h"
#include "printing/printer_test_page.h"
#include "printing/spooler_printer.h"

#include <QPointer>

#include <exception>

namespace zavod {

using namespace Qt::StringLiterals;

PrinterService::PrinterService()
    : PrinterService(systemSpooler())
{
}

PrinterService::PrinterService(std::shared_ptr<Spooler> spooler)
    : m_spooler(std::move(spooler))
    , m_profileLoader([] { return loadEscPosCapabilityProfile(u"default"_s); })
{
}

PrinterService::~PrinterService() = default;

QCoro::Task<PrinterService*> PrinterService::init()
{
    co_await reloadConfig();
    if (ChangeEventBus* bus = services().find<ChangeEventBus>()) {
        m_subscription = bus->on({DataDomain::settings});
        connect(m_subscription.get(), &ChangeSubscription::delivered, this, [this] {
            // A failed reload keeps the configuration in force.
            runDetached(u"PrinterService.reloadConfig"_s, reloadConfig());
        });
    }
    co_return this;
}

QCoro::Task<> PrinterService::reloadConfig()
{
    QPointer<PrinterService> self(this);
    const QHash<QString, QString> settings = co_await m_settings.getAll();
    if (!stillAlive(self)) {
        co_return;
    }
    m_config = PrinterConfig::fromSettings(settings);
}

void PrinterService::close()
{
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
    co_await zavod::sendToLanPrinter(config.printerIp, config.printerPort, std::move(bytes));
}

QCoro::Task<> PrinterService::sendToSpoolerPrinter(QString name, QByteArray bytes)
{
    if (name.isEmpty()) {
        throw PrinterException(u"No USB printer selected. Choose a printer in Settings > Printing."_s);
    }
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

QCoro::Task<QStringList> PrinterService::listInstalledPrinters()
{
    co_return co_await runOnWorker([spooler = m_spooler] { return listSpoolerPrinters(*spooler); });
}

QCoro::Task<EscPosCapabilityProfile> PrinterService::loadCapabilityProfile()
{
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
    m_profile.reset();
}

PrinterService* findPrinterService()
{
    return services().find<PrinterService>();
}

} // namespace zavod
