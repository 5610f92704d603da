#pragma once

#include "core/change_event_bus.h"
#include "data/settings_repository.h"
#include "printing/escpos_capability_profile.h"
#include "printing/printer_config.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zavod {

class Spooler;

// The one way to the receipt printer: holds the printer settings, follows their changes, and
// sends any job of ESC/POS bytes to the configured printer — the system spooler (`usb`) or a
// network printer on TCP (`lan`). Keeps no queue: every call opens its own spooler job or
// connection, so two prints started together run side by side. Long-lived; UI thread. Transport
// failures reach the caller as `PrinterException`.
class PrinterService : public QObject {
    Q_OBJECT
public:
    // The system spooler and a settings repository of its own.
    PrinterService();
    explicit PrinterService(std::shared_ptr<Spooler> spooler);
    ~PrinterService() override;

    // Reads the settings (a failure reaches the caller), then reloads on every settings event
    // when the bus is registered.
    QCoro::Task<PrinterService*> init();
    // Replaces the whole configuration from one read of all settings.
    QCoro::Task<> reloadConfig();
    void close();

    // The configuration in force; the defaults until the first reload.
    const PrinterConfig& config() const { return m_config; }

    // Sends the job to the configured printer; an empty job is not sent and is no error. A job
    // keeps the settings it started with, whatever a reload does meanwhile.
    QCoro::Task<> sendBytes(QByteArray bytes);
    // The drawer pulse, to the same printer and transport as receipts.
    QCoro::Task<> openCashDrawer();
    QCoro::Task<> printTestPage();
    // The spooler's printers, sorted case-blind; empty when there are none.
    QCoro::Task<QStringList> listInstalledPrinters();
    // The generator's profile "default", loaded by the first call and kept; a failed load is
    // tried again by the next call.
    QCoro::Task<EscPosCapabilityProfile> loadCapabilityProfile();

    void setCapabilityProfileLoaderForTests(std::function<EscPosCapabilityProfile()> loader);

private:
    QCoro::Task<> sendToLanPrinter(PrinterConfig config, QByteArray bytes);
    QCoro::Task<> sendToSpoolerPrinter(QString name, QByteArray bytes);

    SettingsRepository m_settings;
    std::shared_ptr<Spooler> m_spooler;
    PrinterConfig m_config;
    std::function<EscPosCapabilityProfile()> m_profileLoader;
    std::optional<EscPosCapabilityProfile> m_profile;
    std::unique_ptr<ChangeSubscription> m_subscription;
};

// The registered printer service, or nullptr when there is none.
PrinterService* findPrinterService();

} // namespace zavod
