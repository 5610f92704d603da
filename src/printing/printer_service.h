#pragma once

#include "core/change_event_bus.h"
#include "data/settings_repository.h"
#include "printing/escpos_capability_profile.h"
#include "printing/printer_config.h"
#include "printing/raster_receipt.h"
#include "printing/receipt.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zavod {

class EscPosGenerator;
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

    // The receipt's bytes, then sent to the printer.
    QCoro::Task<> printReceipt(Receipt receipt);
    // The receipt as one picture in the interface language; when anything in that fails, the
    // failure is logged and the text receipt is built instead. A capability profile that cannot
    // be loaded fails both, and reaches the caller.
    QCoro::Task<QByteArray> buildReceiptBytes(Receipt receipt);
    QCoro::Task<QByteArray> buildRasterReceipt(Receipt receipt);
    // The receipt in the printer's own fonts and Latin-1 characters.
    QCoro::Task<QByteArray> buildTextReceipt(Receipt receipt);
    // The logo as the generator's raster image, or nothing when there is none or it cannot be
    // read (only a regular file within `kMaxPictureFileBytes` is, on a worker thread; any other
    // is refused at once with a log line); the prepared picture is kept until the file, its
    // path, the logo size or the paper width changes.
    QCoro::Task<QByteArray> rasterizeLogo(EscPosGenerator generator);
    // The spooler's printers, sorted case-blind; empty when there are none.
    QCoro::Task<QStringList> listInstalledPrinters();
    // The generator's profile "default", loaded by the first call and kept; a failed load is
    // tried again by the next call.
    QCoro::Task<EscPosCapabilityProfile> loadCapabilityProfile();

    void setCapabilityProfileLoaderForTests(std::function<EscPosCapabilityProfile()> loader);
    void setReceiptRasterizerForTests(ReceiptRasterizer rasterizer);

private:
    QCoro::Task<> sendToLanPrinter(PrinterConfig config, QByteArray bytes);
    QCoro::Task<> sendToSpoolerPrinter(QString name, QByteArray bytes);

    SettingsRepository m_settings;
    std::shared_ptr<Spooler> m_spooler;
    PrinterConfig m_config;
    std::function<EscPosCapabilityProfile()> m_profileLoader;
    std::optional<EscPosCapabilityProfile> m_profile;
    ReceiptRasterizer m_rasterizer;
    QString m_logoKey;
    QImage m_logo;
    std::unique_ptr<ChangeSubscription> m_subscription;
};

// The registered printer service, or nullptr when there is none.
PrinterService* findPrinterService();

} // namespace zavod
