/*
 * Builds paths that look like pictures by name but must be refused, and pairs each with the
 * expected refusal. A failed step is reported through EXPECT and the rest is still made. The
 * folder must be fresh, because `mkfifo` and `QFile::link` fail on a name that exists.
 */
#include "support/hostile_files.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

QList<HostileFile> makeHostileFiles(const QString& folder)
{
    const QDir dir(folder);
    const QString pipe = dir.filePath(u"logo.pipe"_s);
    EXPECT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0) << pipe.toStdString();
    const QString pipeLink = dir.filePath(u"pipe-link.png"_s);
    EXPECT_TRUE(QFile::link(pipe, pipeLink));
    const QString zeroLink = dir.filePath(u"zero-link.png"_s);
    EXPECT_TRUE(QFile::link(u"/dev/zero"_s, zeroLink));
    const QString huge = dir.filePath(u"huge.png"_s);
    {
        QFile file(huge);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Sets the length to 104,857,600 bytes without writing any; the block then closes the file
        // before its path is handed out.
        EXPECT_TRUE(file.resize(qint64(100) * 1024 * 1024));
    }
    const QString subfolder = dir.filePath(u"folder.png"_s);
    EXPECT_TRUE(dir.mkpath(subfolder));
    return {
        {"/dev/zero", u"/dev/zero"_s, FileRefusal::notRegularFile},
        {"a pipe", pipe, FileRefusal::notRegularFile},
        {"a link to a pipe", pipeLink, FileRefusal::notRegularFile},
        {"a link to /dev/zero", zeroLink, FileRefusal::notRegularFile},
        {"a 100 MiB file", huge, FileRefusal::tooLarge},
        {"a folder", subfolder, FileRefusal::notRegularFile},
    };
}

} // namespace zavod::test
