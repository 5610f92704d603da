#include "data/settings_repository.h"
#include "platform/cups_spooler.h"
#include "printing/printer_exception.h"
#include "printing/printer_service.h"
#include "printing/spooler_printer.h"
#include "support/log_capture.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

QString findTool(const QString& name)
{
    return QStandardPaths::findExecutable(
        name, {u"/usr/sbin"_s, u"/usr/local/sbin"_s, u"/usr/bin"_s, u"/sbin"_s});
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A private CUPS scheduler in a temporary folder, listening on its own local socket, with raw
// queues whose backend appends each job to a file. Skips the test where cupsd cannot run.
class CupsQueueTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        test::TempHomeTest::SetUp();
        const QString cupsd = findTool(u"cupsd"_s);
        m_lpadmin = findTool(u"lpadmin"_s);
        if (cupsd.isEmpty() || m_lpadmin.isEmpty()) {
            GTEST_SKIP() << "cupsd or lpadmin is not installed (packages cups-daemon, cups-client)";
        }
        // A local socket path must stay short.
        m_dir = std::make_unique<QTemporaryDir>(u"/tmp/zavod-cups-XXXXXX"_s);
        ASSERT_TRUE(m_dir->isValid());
        const QString root = m_dir->path();
        QFile::setPermissions(root,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                | QFile::ReadOther | QFile::ExeOther);
        for (const QString& folder :
            {u"conf"_s, u"spool"_s, u"cache"_s, u"state"_s, u"log"_s, u"tmp"_s, u"serverbin/backend"_s}) {
            ASSERT_TRUE(QDir().mkpath(root + u'/' + folder));
        }
        m_socket = root + u"/cups.sock"_s;
        ASSERT_TRUE(writeFile(root + u"/conf/cupsd.conf"_s,
            "Listen " + m_socket.toUtf8()
                + "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"));
        const QByteArray r = root.toUtf8();
        ASSERT_TRUE(writeFile(root + u"/conf/cups-files.conf"_s,
            "ServerRoot " + r + "/conf\nServerBin " + r + "/serverbin\nRequestRoot " + r + "/spool\nCacheDir "
                + r + "/cache\nStateDir " + r + "/state\nTempDir " + r + "/tmp\nAccessLog " + r
                + "/log/access_log\nErrorLog " + r + "/log/error_log\nPageLog " + r
                + "/log/page_log\nPrintcap " + r + "/printcap\n"));
        // The scheduler's helper programs, with one backend of our own that appends each job to
        // the file its device URI names.
        const QDir system(u"/usr/lib/cups"_s);
        for (const QString& entry : system.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (entry != u"backend"_s) {
                QFile::link(system.filePath(entry), root + u"/serverbin/"_s + entry);
            }
        }
        const QString backend = root + u"/serverbin/backend/zavodfile"_s;
        ASSERT_TRUE(writeFile(backend,
            "#!/bin/sh\n"
            "if [ $# -eq 0 ]; then echo 'direct zavodfile \"Unknown\" \"Raw file\"'; exit 0; fi\n"
            "out=\"${DEVICE_URI#zavodfile:}\"\n"
            "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n"));
        QFile::setPermissions(backend, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start(cupsd,
            {u"-f"_s, u"-c"_s, root + u"/conf/cupsd.conf"_s, u"-s"_s, root + u"/conf/cups-files.conf"_s});
        const bool listening
            = test::waitFor([this] { return QFileInfo::exists(m_socket); }, std::chrono::milliseconds(15000));
        if (!listening) {
            const QByteArray output = m_cupsd.readAll() + readFile(root + u"/log/error_log"_s).right(2000);
            GTEST_SKIP() << "cupsd cannot run here: " << output.toStdString();
        }
        addQueue(u"ZavodTest"_s);
    }

    void TearDown() override
    {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(10000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished(5000);
            }
        }
        test::TempHomeTest::TearDown();
    }

    QString outputOf(const QString& queue) const { return m_dir->path() + u"/out-"_s + queue + u".bin"_s; }

    void addQueue(const QString& queue)
    {
        QProcess lpadmin;
        lpadmin.setProcessChannelMode(QProcess::MergedChannels);
        lpadmin.start(m_lpadmin,
            {u"-h"_s, m_socket, u"-p"_s, queue, u"-E"_s, u"-v"_s, u"zavodfile:"_s + outputOf(queue)});
        if (!lpadmin.waitForFinished(30000) || lpadmin.exitCode() != 0) {
            GTEST_SKIP() << "lpadmin cannot add a queue here: " << lpadmin.readAll().toStdString();
        }
    }

    QString m_socket;
    QString m_lpadmin;
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_cupsd;
};

TEST_F(CupsQueueTest, AJobThroughARawQueueArrivesUnchanged)
{
    QByteArray bytes("\x1b@");
    for (int i = 0; i < 4096; ++i) {
        bytes.append(static_cast<char>(i % 256));
    }
    bytes.append(QByteArray::fromHex("0a0a0a0a0a1d5630"));

    auto spooler = std::make_shared<CupsSpooler>(m_socket);
    PrinterService service(spooler);
    test::await(SettingsRepository().set(u"printer_name"_s, u"ZavodTest"_s));
    test::await(service.reloadConfig());
    test::await(service.sendBytes(bytes));

    const QString output = outputOf(u"ZavodTest"_s);
    EXPECT_TRUE(test::waitFor(
        [&] { return QFileInfo(output).size() >= bytes.size(); }, std::chrono::milliseconds(30000)));
    EXPECT_EQ(readFile(output).toHex(), bytes.toHex());
}

TEST_F(CupsQueueTest, ListsTheQueuesSortedCaseBlind)
{
    addQueue(u"alpha"_s);
    CupsSpooler spooler(m_socket);
    EXPECT_EQ(listSpoolerPrinters(spooler), (QStringList{u"alpha"_s, u"ZavodTest"_s}));
}

TEST_F(CupsQueueTest, AnUnknownQueueCannotBeOpened)
{
    CupsSpooler spooler(m_socket);
    QString message;
    try {
        writeToSpoolerPrinter(spooler, u"Missing"_s, "x");
    } catch (const PrinterException& e) {
        message = e.message();
    }
    // The number is the scheduler's status: client-error-not-found.
    EXPECT_EQ(message,
        u"Printer \"Missing\" could not be opened (Windows error 1030). Check that it is installed and online."_s);
}

} // namespace
} // namespace zavod
