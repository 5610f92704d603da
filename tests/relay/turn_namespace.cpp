/*
 * Reruns the current test in a child process inside a new network namespace and turns the child's
 * outcome into this test's result. An environment variable set by the setup script tells the child
 * that it is already inside, which keeps it from starting another.
 */
#include "turn_namespace.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include <unistd.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

// The script below spells out this name and the 77 again; change them together.
constexpr char kInsideVariable[] = "ZAVOD_IN_TURN_NAMESPACE";
constexpr int kSetupRefused = 77;

// Under sh -c, $0 is the test program and $1 the filter. The exec hands the test's own exit code
// to the caller, so 77 marks a failed setup step.
const QString kSetup = uR"(
ip link set lo up || exit 77
ip link add till0 type veth peer name peer0 || exit 77
for address in 10.203.0.1 10.203.0.2 10.203.0.3 192.168.1.10 10.0.0.4 100.64.1.2; do
    ip addr add "$address/24" dev till0 || exit 77
done
ip link set till0 up || exit 77
ip link set peer0 up || exit 77
exec env ZAVOD_IN_TURN_NAMESPACE=1 "$0" --gtest_filter="$1"
)"_s;

} // namespace

bool insideTurnNamespace()
{
    return qEnvironmentVariableIsSet(kInsideVariable);
}

void runInsideTurnNamespace()
{
    const bool root = ::geteuid() == 0;
    if (QStandardPaths::findExecutable(u"unshare"_s).isEmpty()
        || QStandardPaths::findExecutable(u"ip"_s).isEmpty()) {
        if (root) {
            FAIL() << "unshare or ip is not installed";
        }
        // FAIL and GTEST_SKIP return from this function only, so the calling test must return by
        // itself afterwards.
        GTEST_SKIP() << "unshare or ip is not installed";
    }
    if (!root) {
        GTEST_SKIP() << "a network namespace with its own links needs root";
    }
    // Set only while a test is running, so this can't be called from outside one.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter
        = QString::fromLatin1(test->test_suite_name()) + u'.' + QString::fromLatin1(test->name());
    QProcess inside;
    inside.setProcessChannelMode(QProcess::MergedChannels);
    inside.start(u"unshare"_s,
        {u"--net"_s, u"sh"_s, u"-c"_s, kSetup, QCoreApplication::applicationFilePath(), filter});
    ASSERT_TRUE(inside.waitForFinished(120'000)) << "the namespaced run did not end";
    const QString output = QString::fromLocal8Bit(inside.readAll());
    ASSERT_NE(inside.exitCode(), kSetupRefused)
        << "the namespace could not be made: " << output.toStdString();
    EXPECT_EQ(inside.exitCode(), 0) << output.toStdString();
    // Exit code 0 isn't enough: a filter that matches nothing, or a test that skips itself inside,
    // also ends with 0 but reports no passed test.
    EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test"_s)) << output.toStdString();
}

} // namespace zavod::test
