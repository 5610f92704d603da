#include "support/test_environment.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

constexpr int kStartTimeoutMs = 60000;

struct StopSignal {
    const char* name;
    int number;
};

// The built program, run as a user would, in a home of its own: nothing but HOME and the XDG
// folders (which Qt reads) and the headless platform differ from a real start.
class ProgramProcessTest : public ::testing::TestWithParam<StopSignal> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, m_home.path());
        env.insert(u"XDG_DATA_HOME"_s, m_home.path() + u"/.local/share"_s);
        env.insert(u"XDG_CONFIG_HOME"_s, m_home.path() + u"/.config"_s);
        env.insert(u"XDG_CACHE_HOME"_s, m_home.path() + u"/.cache"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        m_program.setProcessEnvironment(env);
        m_program.setProgram(QString::fromUtf8(ZAVOD_POS_BINARY));
    }

    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished();
        }
    }

    // Where the program keeps its database under this home, once it has created it.
    QString findFile(const QString& name) const
    {
        QDirIterator it(m_home.path(), {name}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }

    // Polls until the program has opened its database (the write-ahead log exists from then on
    // until it closes it); false when it ended or did not get there.
    bool waitForOpenDatabase()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kStartTimeoutMs) {
            if (!findFile(u"pos.db-wal"_s).isEmpty()) {
                return true;
            }
            if (m_program.state() == QProcess::NotRunning) {
                return false;
            }
            QThread::msleep(20);
        }
        return false;
    }

    QTemporaryDir m_home{QDir::tempPath() + u"/zavod-process-XXXXXX"_s};
    QProcess m_program;
};

const StopSignal kStopSignals[] = {
    {"Sigterm", SIGTERM},
    {"Sigint", SIGINT},
};

TEST_P(ProgramProcessTest, TheProgramStopsOnASignalWithStatusZeroAndClosesItsDatabase)
{
    m_program.start();
    ASSERT_TRUE(m_program.waitForStarted(kStartTimeoutMs));
    ASSERT_TRUE(waitForOpenDatabase()) << m_program.readAllStandardError().toStdString();
    const QString database = findFile(u"pos.db"_s);

    ASSERT_EQ(::kill(static_cast<pid_t>(m_program.processId()), GetParam().number), 0);
    ASSERT_TRUE(m_program.waitForFinished(kStartTimeoutMs));
    const QString errors = QString::fromLocal8Bit(m_program.readAllStandardError());
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(m_program.exitCode(), 0) << errors.toStdString();
    EXPECT_FALSE(errors.contains(u"Sanitizer"_s)) << errors.toStdString();
    EXPECT_FALSE(errors.contains(u"runtime error"_s)) << errors.toStdString();
    EXPECT_TRUE(QFileInfo::exists(database));
    EXPECT_TRUE(findFile(u"pos.db-wal"_s).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(StopSignals, ProgramProcessTest, ::testing::ValuesIn(kStopSignals),
    [](const ::testing::TestParamInfo<StopSignal>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zavod
