#include "stun_samples.h"

#include <QDir>
#include <QFile>

#include <cstdio>

// Writes the published vectors and the relay's own kinds of message into the folder given, as
// the starting corpus of a fuzzing run.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: stun_fuzz_seeds <folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    int index = 0;
    for (const auto& sample : zavod::test::stunVectors() + zavod::test::relayMessageSamples()) {
        QFile file(dir.filePath(QStringLiteral("seed_%1").arg(index++, 2, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly) || file.write(sample.bytes) != sample.bytes.size()) {
            std::fprintf(stderr, "stun_fuzz_seeds: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
