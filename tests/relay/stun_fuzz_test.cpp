/*
 * Feeds the harness with stored corpus files, random bytes, mutated messages and signed samples
 * with a byte or two changed. Each generating test has its own Mutator with a fixed seed, and all
 * choices draw from that one generator, so adding, dropping or reordering a draw changes every
 * input after it. The harness answers with a text; the first one that is not empty stops the test
 * and is printed with the input in hex.
 */
#include "relay/stun_message.h"
#include "stun_fuzz_harness.h"
#include "stun_samples.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zavod {
namespace {

// Where the inputs that deeper fuzzing runs found are kept (scripts/fuzz.sh adds to it).
const char* const kCorpusDir = ZAVOD_STUN_CORPUS_DIR;

// Over a million inputs in all; random bytes mostly fail at once, so they are the cheap bulk.
constexpr int kRandomInputs = 600'000;
constexpr int kMutatedInputs = 320'000;
constexpr int kSignedChanges = 80'000;

// `size` counts the 4-byte header, the value and the padding, so at + size is where the next
// attribute starts.
struct Span {
    qsizetype at;
    qsizetype size;
};

// The attributes of a datagram as far as they can be walked, each with its padding.
void attributeSpans(const QByteArray& bytes, std::vector<Span>& spans)
{
    spans.clear();
    // The attributes begin after the 20-byte STUN header.
    qsizetype offset = 20;
    while (offset + 4 <= bytes.size()) {
        const qsizetype length
            = (static_cast<quint8>(bytes.at(offset + 2)) << 8) | static_cast<quint8>(bytes.at(offset + 3));
        // The value is padded to a multiple of four: a length of 5 takes 4 + 8 = 12 bytes.
        const qsizetype size = 4 + ((length + 3) & ~qsizetype(3));
        // An attribute that runs past the end is not listed, so every span lies inside the bytes
        // and can be cut or indexed without another check.
        if (offset + size > bytes.size()) {
            break;
        }
        spans.push_back({offset, size});
        offset += size;
    }
}

// Writes the low 16 bits in network byte order. A negative value wraps, so -4 is stored as 0xFFFC,
// and input too short to hold the field stays as it is.
void setLengthField(QByteArray& bytes, qsizetype value)
{
    if (bytes.size() >= 4) {
        bytes[2] = static_cast<char>((value >> 8) & 0xFF);
        bytes[3] = static_cast<char>(value & 0xFF);
    }
}

// Mutations of well-formed messages, from single bits up to whole attributes, with a fixed seed
// so that a failure repeats.
class Mutator {
public:
    explicit Mutator(quint32 seed)
        : m_random(seed)
    {
    }

    // Gives 0 to bound - 1. A bound of 0 gives 0 without a draw, which keeps the remainder
    // defined.
    quint32 below(quint32 bound) { return bound == 0 ? 0 : m_random() % bound; }

    QByteArray randomBytes(qsizetype size)
    {
        QByteArray bytes(size, '\0');
        char* data = bytes.data();
        // One draw serves four bytes, lowest first. The last word is cut to fit: 6 bytes take four
        // from the first draw and two from the second.
        for (qsizetype i = 0; i < size; i += 4) {
            const quint32 word = m_random();
            for (qsizetype k = 0; k < 4 && i + k < size; ++k) {
                data[i + k] = static_cast<char>((word >> (8 * k)) & 0xFF);
            }
        }
        return bytes;
    }

    quint8 interestingByte()
    {
        static constexpr quint8 kValues[] = {0x00, 0x01, 0x04, 0x14, 0x20, 0x3F, 0x40, 0x7F, 0x80, 0xFF};
        // The value may equal the byte it replaces; callers that need a real change use
        // changeByteAt.
        return below(2) == 0 ? kValues[below(std::size(kValues))] : static_cast<quint8>(m_random());
    }

    QByteArray mutate(QByteArray bytes)
    {
        const int rounds = 1 + static_cast<int>(below(3));
        for (int i = 0; i < rounds; ++i) {
            mutateOnce(bytes);
        }
        return bytes;
    }

    // Flips a bit or overwrites a byte at the given position, so that the byte surely changes.
    void changeByteAt(QByteArray& bytes, qsizetype at)
    {
        if (below(2) == 0) {
            bytes[at] = static_cast<char>(bytes.at(at) ^ (1 << below(8)));
        } else {
            // XOR with 1 to 255 always alters the byte, as only XOR with 0 would leave it alone.
            bytes[at] = static_cast<char>(bytes.at(at) ^ (1 + below(255)));
        }
    }

private:
    // Applies one of ten kinds of change. The kinds that work on attributes do nothing when the
    // walk finds too few, so a round can leave the bytes as they were.
    void mutateOnce(QByteArray& bytes)
    {
        // Walked again in every round, because the round before may have moved or cut attributes.
        attributeSpans(bytes, m_spans);
        const std::vector<Span>& spans = m_spans;
        switch (below(10)) {
        case 0: // bit flip
            if (!bytes.isEmpty()) {
                const auto at = below(static_cast<quint32>(bytes.size()));
                bytes[at] = static_cast<char>(bytes.at(at) ^ (1 << below(8)));
            }
            break;
        case 1: // byte overwrite
            if (!bytes.isEmpty()) {
                bytes[below(static_cast<quint32>(bytes.size()))] = static_cast<char>(interestingByte());
            }
            break;
        case 2: // truncation
            // The draw runs from 0 to the full size, so the result may be empty or uncut.
            bytes.truncate(below(static_cast<quint32>(bytes.size()) + 1));
            break;
        case 3: // extension, sometimes with the length field following
            // Either 1 to 64 random bytes or 4 to 32 zero bytes. Each four zeros read as an
            // attribute of type 0 with no value.
            bytes.append(below(2) == 0 ? randomBytes(1 + below(64)) : QByteArray(4 * (1 + below(8)), '\0'));
            if (below(2) == 0) {
                setLengthField(bytes, bytes.size() - 20);
            }
            break;
        case 4: // length field
            // One time in three any 16-bit value, otherwise the fitting length moved by -16 to +16
            // in steps of four, where a step of 0 makes the field right.
            setLengthField(bytes,
                below(3) == 0 ? below(0x10000) : bytes.size() - 20 + (static_cast<int>(below(9)) - 4) * 4);
            break;
        case 5: // an attribute's length
            if (!spans.empty()) {
                const Span span = spans[below(static_cast<quint32>(spans.size()))];
                // Half the time any 16-bit value, otherwise within 4 of the padded value size: a
                // span of 12 gives 4 to 12. For an attribute without a value the result can be
                // negative and wraps to a huge length.
                const qsizetype length
                    = below(2) == 0 ? below(0x10000) : span.size - 4 + static_cast<int>(below(9)) - 4;
                bytes[span.at + 2] = static_cast<char>((length >> 8) & 0xFF);
                bytes[span.at + 3] = static_cast<char>(length & 0xFF);
            }
            break;
        case 6: // an attribute duplicated
            if (!spans.empty()) {
                const Span span = spans[below(static_cast<quint32>(spans.size()))];
                const QByteArray copy = bytes.mid(span.at, span.size);
                bytes.insert(boundary(spans, bytes), copy);
                fixLength(bytes);
            }
            break;
        case 7: // an attribute dropped
            if (!spans.empty()) {
                const Span span = spans[below(static_cast<quint32>(spans.size()))];
                bytes.remove(span.at, span.size);
                fixLength(bytes);
            }
            break;
        case 8: // two attributes swapped
            if (spans.size() >= 2) {
                auto first = spans[below(static_cast<quint32>(spans.size()))];
                auto second = spans[below(static_cast<quint32>(spans.size()))];
                if (first.at > second.at) {
                    std::swap(first, second);
                }
                if (first.at != second.at) {
                    const QByteArray a = bytes.mid(first.at, first.size);
                    const QByteArray b = bytes.mid(second.at, second.size);
                    // The later span is replaced first, so that first.at still holds when the two
                    // sizes differ.
                    bytes.replace(second.at, second.size, a);
                    bytes.replace(first.at, first.size, b);
                }
            }
            break;
        default: // MESSAGE-INTEGRITY or FINGERPRINT moved
            for (const Span& span : spans) {
                const quint16 type = static_cast<quint16>((static_cast<quint8>(bytes.at(span.at)) << 8)
                    | static_cast<quint8>(bytes.at(span.at + 1)));
                if (type == stun::kMessageIntegrity || type == stun::kFingerprint) {
                    const QByteArray moved = bytes.mid(span.at, span.size);
                    bytes.remove(span.at, span.size);
                    // This refills m_spans, to which `spans` and the loop also refer. Neither
                    // `span` nor the loop's iterators may be used after it, hence the break below.
                    attributeSpans(bytes, m_spans);
                    // The bytes only change places and the total size stays the same, so the
                    // length field needs no update.
                    bytes.insert(boundary(m_spans, bytes), moved);
                    break;
                }
            }
            break;
        }
    }

    // Picks the start of an attribute or the end of the last one, so an insertion never splits an
    // attribute. `spans` must describe `bytes` as they are now. With no spans it is the end of the
    // header, or the end of shorter input, since inserting past the end would extend the array.
    qsizetype boundary(const std::vector<Span>& spans, const QByteArray& bytes)
    {
        const auto pick = below(static_cast<quint32>(spans.size()) + 1);
        return pick < spans.size()
            ? spans[pick].at
            : std::min<qsizetype>(bytes.size(), spans.empty() ? 20 : spans.back().at + spans.back().size);
    }

    void fixLength(QByteArray& bytes)
    {
        // One time in five the old length stays, so the field disagrees with the size of the
        // datagram.
        if (below(5) != 0) {
            setLengthField(bytes, bytes.size() - 20);
        }
    }

    std::mt19937 m_random;
    // Scratch space that describes the bytes only as of the last attributeSpans call.
    std::vector<Span> m_spans;
};

struct SignedSample {
    const char* name;
    StunMessage message;
    QByteArray key;
};

// Takes the samples that come with a key. One that parses but fails its own check is reported and
// still returned; one that does not parse is reported and left out.
std::vector<SignedSample> signedSamples()
{
    std::vector<SignedSample> found;
    for (const test::StunVector& sample : test::stunVectors() + test::relayMessageSamples()) {
        if (!sample.key.isEmpty()) {
            auto message = StunMessage::parse(sample.bytes);
            EXPECT_TRUE(message && message->checkIntegrity(sample.key)) << sample.name;
            if (message) {
                found.push_back({sample.name, *message, sample.key});
            }
        }
    }
    return found;
}

// Read in name order, so that an index means the same file in each run. The mutation test picks by
// index and count, so a new file changes its inputs. A missing folder gives an empty list.
QList<QByteArray> corpusFiles()
{
    QList<QByteArray> found;
    const QDir dir(QString::fromUtf8(kCorpusDir));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            found.append(file.readAll());
        }
    }
    return found;
}

std::string describe(const std::string& failure, const QByteArray& input)
{
    return failure + " on input " + input.toHex().toStdString();
}

TEST(StunFuzz, FixedCorpusStillPasses)
{
    const QList<QByteArray> files = corpusFiles();
    // Without this an empty folder would pass, as the loop would have nothing to check.
    EXPECT_FALSE(files.isEmpty()) << "no inputs in " << kCorpusDir;
    for (const QByteArray& input : files) {
        const std::string failure = test::checkStunDatagram(input);
        ASSERT_TRUE(failure.empty()) << describe(failure, input);
    }
}

TEST(StunFuzz, RandomBytesNeverBreakTheCodec)
{
    Mutator mutator(0x5eed0001);
    for (int i = 0; i < kRandomInputs; ++i) {
        // Sizes run from 0 to 600, so some inputs are shorter than a STUN header.
        QByteArray input = mutator.randomBytes(mutator.below(601));
        // Half get a real header, so that their bodies reach the attribute walk.
        if (i % 2 == 1 && input.size() >= 20) {
            // Rounds down to a multiple of four, as 47 to 44, and never below the 20 bytes of the
            // header.
            input.truncate(input.size() & ~qsizetype(3));
            // The two top bits of a STUN message are zero, and the magic cookie fills bytes 4 to
            // 7.
            input[0] = static_cast<char>(input.at(0) & 0x3F);
            input.replace(4, 4, test::hexBytes("2112a442"));
            setLengthField(input, input.size() - 20);
        }
        const std::string failure = test::checkStunDatagram(input);
        ASSERT_TRUE(failure.empty()) << describe(failure, input);
    }
}

TEST(StunFuzz, MutatedMessagesNeverBreakTheCodec)
{
    QList<QByteArray> corpus;
    for (const test::StunVector& sample : test::stunVectors() + test::relayMessageSamples()) {
        corpus.append(sample.bytes);
    }
    corpus.append(corpusFiles());
    Mutator mutator(0x5eed0002);
    // More than a tenth of the inputs, 32,000 of 320,000, have to parse for the test to pass.
    int parsedCount = 0;
    for (int i = 0; i < kMutatedInputs; ++i) {
        const QByteArray input = mutator.mutate(corpus[mutator.below(static_cast<quint32>(corpus.size()))]);
        bool parsed = false;
        const std::string failure = test::checkStunDatagram(input, &parsed);
        ASSERT_TRUE(failure.empty()) << describe(failure, input);
        parsedCount += parsed ? 1 : 0;
    }
    // The mutations must leave enough well-formed messages to test what follows parsing.
    EXPECT_GT(parsedCount, kMutatedInputs / 10);
}

TEST(StunFuzz, ChangedSignedBytesFailTheIntegrityCheck)
{
    const std::vector<SignedSample> samples = signedSamples();
    ASSERT_FALSE(samples.empty());
    Mutator mutator(0x5eed0003);
    for (int i = 0; i < kSignedChanges; ++i) {
        const SignedSample& sample = samples[mutator.below(static_cast<quint32>(samples.size()))];
        // A fresh copy in each round, so the sample stays as it was signed and changes do not add
        // up.
        QByteArray changed = sample.message.raw();
        // Two changes may hit the same byte and cancel out; checkSignedChange then finds no
        // difference and demands nothing.
        const int count = 1 + static_cast<int>(mutator.below(2));
        const bool fingerprinted = sample.message.fingerprint().has_value();
        for (int c = 0; c < count; ++c) {
            // A third of the changes go to the FINGERPRINT value, where they must not touch integrity.
            const auto size = static_cast<quint32>(changed.size());
            // The last four bytes hold the value, so 100 bytes give positions 96 to 99. The other
            // draws fall anywhere, that value included.
            const qsizetype at
                = fingerprinted && mutator.below(3) == 0 ? size - 4 + mutator.below(4) : mutator.below(size);
            mutator.changeByteAt(changed, at);
        }
        std::string failure = test::checkSignedChange(sample.message, sample.key, changed);
        // The second check runs only when the first holds, so it cannot overwrite a failure
        // already found.
        if (failure.empty()) {
            failure = test::checkStunDatagram(changed);
        }
        ASSERT_TRUE(failure.empty()) << describe(failure, changed) << " (" << sample.name << ")";
    }
}

} // namespace
} // namespace zavod
