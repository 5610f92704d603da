// libFuzzer entry over the phone server's request framing; see tests/phone_server/CMakeLists.txt.
#include "../framer_fuzz_body.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// libFuzzer calls this once per input. The bytes are copied into the QByteArray, and abort() is
// what makes libFuzzer report the input as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<QString> broken = zavod::test::feedFramer(input)) {
        std::fprintf(stderr, "framing rule broken: %s\n", broken->toUtf8().constData());
        std::abort();
    }
    return 0;
}
