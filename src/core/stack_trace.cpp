/*
 * Captures the current call stack and formats it as numbered text lines, with the caller as number
 * 0.
 */
#include "core/stack_trace.h"

#include <QStringList>

#include <cstdlib>
#include <execinfo.h>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {
// Deeper stacks lose their outermost frames.
constexpr int kMaxFrames = 48;
} // namespace

QString stackTrace()
{
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols) {
        return u"(no stack trace available)"_s;
    }
    QStringList lines;
    // Frame 0 is this function.
    for (int i = 1; i < count; ++i) {
        lines << u"  #"_s + QString::number(i - 1) + u' ' + QString::fromLocal8Bit(symbols[i]);
    }
    // backtrace_symbols allocates one block for the array and its strings, so a single free
    // releases everything.
    std::free(symbols);
    return lines.join(u'\n');
}

} // namespace zavod
