/*
 * Runs a real cupsd on a private folder tree and reports a failure as a reason text, with
 * `std::nullopt` for success. `start` must succeed before `addQueue` or `outputOf`, since it sets
 * the folder, socket and lpadmin path they use. A printed job then travels from the socket through
 * cupsd to the shell backend written here, which appends it to the path that `outputOf` gives.
 */
#include "support/cups_queue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

QString findTool(const QString& name)
{
    // Given a folder list, `findExecutable` searches just those folders and ignores PATH, which
    // for an ordinary user often lacks the sbin folders.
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

} // namespace

CupsQueue::~CupsQueue()
{
    // cupsd must be gone before the members are destroyed, because `m_dir` then removes the folder
    // it works in. It gets 10 s to end by itself and 5 s more after the kill.
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
    }
}

std::optional<std::string> CupsQueue::start()
{
    const QString cupsd = findTool(u"cupsd"_s);
    m_lpadmin = findTool(u"lpadmin"_s);
    if (cupsd.isEmpty() || m_lpadmin.isEmpty()) {
        return "cupsd or lpadmin is not installed (packages cups-daemon, cups-client)";
    }
    // A local socket path must stay short.
    m_dir = std::make_unique<QTemporaryDir>(u"/tmp/zavod-cups-XXXXXX"_s);
    if (!m_dir->isValid()) {
        return "no temporary folder for cupsd";
    }
    const QString root = m_dir->path();
    // `QTemporaryDir` makes a folder for its owner alone. A cupsd started as root runs helpers
    // under another user, who must be able to enter it.
    QFile::setPermissions(root,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther);
    for (const QString& folder :
        {u"conf"_s, u"spool"_s, u"cache"_s, u"state"_s, u"log"_s, u"tmp"_s, u"serverbin/backend"_s}) {
        if (!QDir().mkpath(root + u'/' + folder)) {
            return "cannot make the cupsd folders";
        }
    }
    m_socket = root + u"/cups.sock"_s;
    const QByteArray r = root.toUtf8();
    // `Listen` with a path opens a local socket instead of a port. Without authentication, and
    // with `/admin` open, lpadmin can add queues without a password.
    const bool configured = writeFile(root + u"/conf/cupsd.conf"_s,
                                "Listen " + m_socket.toUtf8()
                                    + "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                      "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n")
        && writeFile(root + u"/conf/cups-files.conf"_s,
            "ServerRoot " + r + "/conf\nServerBin " + r + "/serverbin\nRequestRoot " + r + "/spool\nCacheDir "
                + r + "/cache\nStateDir " + r + "/state\nTempDir " + r + "/tmp\nAccessLog " + r
                + "/log/access_log\nErrorLog " + r + "/log/error_log\nPageLog " + r
                + "/log/page_log\nPrintcap " + r + "/printcap\n");
    if (!configured) {
        return "cannot write the cupsd configuration";
    }
    // The scheduler's helper programs, with one backend of our own that appends each job to the
    // file its device URI names.
    const QDir system(u"/usr/lib/cups"_s);
    for (const QString& entry : system.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The backend folder stays a real one, so that the script below lands in it and the
        // system's own backends are not offered.
        if (entry != u"backend"_s) {
            QFile::link(system.filePath(entry), root + u"/serverbin/"_s + entry);
        }
    }
    const QString backend = root + u"/serverbin/backend/zavodfile"_s;
    // Called without arguments, a backend must list its devices. For a job, the sixth argument is
    // the file to print, and without it the data comes on standard input. The shell strips the
    // scheme: `zavodfile:/tmp/x/out-a.bin` becomes `/tmp/x/out-a.bin`.
    if (!writeFile(backend,
            "#!/bin/sh\n"
            "if [ $# -eq 0 ]; then echo 'direct zavodfile \"Unknown\" \"Raw file\"'; exit 0; fi\n"
            "out=\"${DEVICE_URI#zavodfile:}\"\n"
            "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n")) {
        return "cannot write the cupsd backend";
    }
    // cupsd runs a program only when it is executable, and a root cupsd runs a backend as root
    // when group and others have no access to it.
    QFile::setPermissions(backend, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // `-f` keeps cupsd in the foreground, so `m_cupsd` remains the scheduler itself and the
    // destructor can stop it.
    m_cupsd.start(
        cupsd, {u"-f"_s, u"-c"_s, root + u"/conf/cupsd.conf"_s, u"-s"_s, root + u"/conf/cups-files.conf"_s});
    // Not test::waitFor: a cupsd that never listens is a reason to skip, not a failure.
    QDeadlineTimer deadline(15000);
    while (!QFileInfo::exists(m_socket) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    if (!QFileInfo::exists(m_socket)) {
        const QByteArray output = m_cupsd.readAll() + readFile(root + u"/log/error_log"_s).right(2000);
        return "cupsd cannot run here: " + output.toStdString();
    }
    return std::nullopt;
}

std::optional<std::string> CupsQueue::addQueue(const QString& queue)
{
    QProcess lpadmin;
    lpadmin.setProcessChannelMode(QProcess::MergedChannels);
    // `-E` must follow `-p`: there it enables the queue and lets it accept jobs, while before it
    // the option asks for encryption.
    lpadmin.start(
        m_lpadmin, {u"-h"_s, m_socket, u"-p"_s, queue, u"-E"_s, u"-v"_s, u"zavodfile:"_s + outputOf(queue)});
    // The wait also returns false when lpadmin could not be started.
    if (!lpadmin.waitForFinished(30000) || lpadmin.exitCode() != 0) {
        return "lpadmin cannot add a queue here: " + lpadmin.readAll().toStdString();
    }
    return std::nullopt;
}

QString CupsQueue::outputOf(const QString& queue) const
{
    return m_dir->path() + u"/out-"_s + queue + u".bin"_s;
}

} // namespace zavod::test
