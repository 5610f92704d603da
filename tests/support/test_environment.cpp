#include "support/test_environment.h"

#include "core/service_registry.h"
#include "core/translations.h"
#include "data/database_service.h"
#include "phone_server/lan_server_service.h"
#include "platform/known_folders.h"
#include "support/template_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

namespace zavod::test {

using namespace Qt::StringLiterals;

void prepareProcessEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // One throw-away home for the whole process; each TempHomeTest narrows it further.
    static QTemporaryDir processHome(QDir::tempPath() + u"/zavod-test-XXXXXX"_s);
    qputenv("HOME", processHome.path().toUtf8());
    qputenv("XDG_DATA_HOME", (processHome.path() + u"/.local/share"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", (processHome.path() + u"/.config"_s).toUtf8());
    qputenv("XDG_RUNTIME_DIR", processHome.path().toUtf8());
    QCoreApplication::setApplicationName(u"zavod-pos"_s);
    // A phone server that start-up runs listens on loopback only, on ports of its own.
    LanServerOptions phoneServer;
    phoneServer.bindAddress = QHostAddress(QHostAddress::LocalHost);
    phoneServer.portOverride = 0;
    phoneServer.discoveryPort = 0;
    LanServerService::setDefaultOptions(phoneServer);
}

int runAllTests()
{
    const int failed = RUN_ALL_TESTS();
    DatabaseService::instance().shutdown();
    return failed;
}

FakeClock::FakeClock(QDateTime start)
    : m_now(std::move(start))
{
}

ScopedFakeClock::ScopedFakeClock(QDateTime start)
    : m_clock(std::move(start))
{
    Clock::setCurrent(&m_clock);
}

ScopedFakeClock::~ScopedFakeClock()
{
    Clock::setCurrent(nullptr);
}

void TempHomeTest::SetUp()
{
    m_home = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/zavod-home-XXXXXX"_s);
    ASSERT_TRUE(m_home->isValid());
    m_oldHome = qgetenv("HOME");
    m_oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", m_home->path().toUtf8());
    qputenv("XDG_DATA_HOME", (m_home->path() + u"/.local/share"_s).toUtf8());
    ServiceRegistry::instance().resetForTests();
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    // The file is in place before any event runs. Work of an earlier test that is still under way
    // may open the database while the reset below waits; it then finds this file, where it would
    // otherwise create one of its own in the moment between the removal and the copy.
    if (m_startingDatabase == StartingDatabase::firstRun) {
        // Where the reset service will look, in the new home.
        writeFirstRunDatabase(QDir(knownFolder(KnownFolder::applicationData)).filePath(u"pos.db"_s));
    }
    // The shared database service must not keep a file or path of an earlier test's home.
    test::await(DatabaseService::instance().resetForTests());
}

void TempHomeTest::TearDown()
{
    // Services and screen controllers go first: one still alive would go on sending work to
    // the database while it closes, and open it again in a home that is about to go away.
    ServiceRegistry::instance().resetForTests();
    test::await(DatabaseService::instance().resetForTests());
    qputenv("HOME", m_oldHome);
    qputenv("XDG_DATA_HOME", m_oldDataHome);
    m_home.reset();
}

QString TempHomeTest::appDataPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void spinEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace zavod::test
