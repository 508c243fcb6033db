// Seeded mutation of real inputs through the three decoders that read what
// the network sends: the scrambled frame, the JSON reader and the chat
// stream; then documents nested beyond reason through all of them, and a
// config.ini that is a named pipe. Run under AddressSanitizer in CI; any
// crash, hang or leak of bounds fails. The seed is fixed so that a failure
// repeats.

#include "bodyscrambler.h"
#include "danmuframereader.h"
#include "danmumessagebody.h"
#include "endpointsettings.h"
#include "httpbodycodec.h"
#include "httppacketbase.h"
#include "protocolsettings.h"
#include "secretmask.h"
#include "vvjsonrw.h"

#include "fifotrap.h"
#include "scopedprotocolsettings.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The floors asserted after the loops (100 parsed, 10 decoded, 1000 frames) are set against this
// count, so lowering it may mean lowering them too.
constexpr int kInputsPerDecoder = 10000;

using Bytes = std::string;

// Makes damaged variants of valid inputs. All choices come from one seeded generator, so the same
// seed and the same order of calls give the same inputs; one draw added or removed anywhere
// changes every later input.
class Mutator {
public:
    explicit Mutator(uint32_t seed) : m_random(seed) {}

    // Works on a copy of one corpus entry, so damage never builds up from one input to the next.
    // One to four rounds are applied, and the result may be empty. The corpus must not be empty:
    // pick(0) gives 0, and entry 0 would not exist.
    Bytes mutate(const std::vector<Bytes>& corpus)
    {
        Bytes data = corpus[pick(corpus.size())];
        const int rounds = 1 + static_cast<int>(pick(4));
        for (int i = 0; i < rounds; ++i)
            mutateOnce(data, corpus);
        return data;
    }

    // Uniform in 0 to bound - 1, and 0 for a bound of 0, where bound - 1 would wrap round to the
    // largest size_t. It is public because the chat test also draws its read sizes here.
    size_t pick(size_t bound) { return bound ? std::uniform_int_distribution<size_t>(0, bound - 1)(m_random) : 0; }

private:
    void mutateOnce(Bytes& data, const std::vector<Bytes>& corpus)
    {
        // A char array without a terminating NUL, so sizeof is exactly the number of candidates.
        static const char kInteresting[] = {'\0', '"', '\\', '/', ',', ':', '[', ']', '{', '}', 'u', '0', '-',
                                            'e', '\n', '\x7f', '\x80', '\xff'};
        // May equal data.size(), which insert takes as appending; the cases that index a byte draw
        // their own position below the size instead. It is drawn before the switch even for the
        // cases that ignore it.
        const size_t at = pick(data.size() + 1);
        switch (pick(8)) {
        case 0:
            if (!data.empty())
                data[pick(data.size())] ^= static_cast<char>(1u << pick(8));
            break;
        case 1:
            data.insert(at, 1, kInteresting[pick(sizeof kInteresting)]);
            break;
        case 2:
            if (!data.empty())
                data.erase(pick(data.size()), 1 + pick(8));
            break;
        case 3:
            // Only ever shortens, possibly to nothing, which is why other cases test for empty
            // data first.
            data.resize(pick(data.size() + 1));
            break;
        case 4: {
            const Bytes& other = corpus[pick(corpus.size())];
            const size_t from = pick(other.size() + 1);
            // The length is bounded by what remains after from. With ten bytes and from at 10,
            // pick(1) gives 0 and nothing is inserted.
            data.insert(at, other, from, pick(other.size() - from + 1));
            break;
        }
        case 5:
            if (!data.empty()) {
                const size_t from = pick(data.size());
                // substr makes a copy first, so the insertion does not read from the string it is
                // shifting; it also cuts the length at the end of the data.
                data.insert(at, data.substr(from, 1 + pick(16)));
            }
            break;
        case 6:
            // The index below runs from 2 to 5, so at least six bytes must be there.
            if (data.size() >= 6) {
                // Extreme values where lengths and salts live.
                const char extremes[] = {'\0', '\x7f', '\x80', '\xff'};
                data[2 + pick(4)] = extremes[pick(4)];
            }
            break;
        default:
            if (!data.empty())
                data[pick(data.size())] = static_cast<char>(pick(256));
        }
    }

    std::mt19937 m_random;
};

// Keeps the JSON reader's diagnostic lines out of the test output.
class SilencedStderr {
public:
    // Redirects descriptor 2 itself rather than a stream object, so output is dropped whichever
    // way it is written. The saved duplicate is what the destructor puts back, also when an ASSERT
    // leaves the test early.
    SilencedStderr() : m_saved(::dup(2))
    {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, 2);
        ::close(null);
    }
    ~SilencedStderr()
    {
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }

private:
    int m_saved;
};

// The size is passed explicitly, here and in str, because mutated and compressed data may hold NUL
// bytes that would otherwise end it.
QByteArray bytes(const Bytes& data)
{
    return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

Bytes str(const QByteArray& data)
{
    return Bytes(data.constData(), static_cast<size_t>(data.size()));
}

// A reply as the platform sends it: gzip, then scrambled with the response key.
Bytes scrambledReply(const Bytes& json)
{
    const Bytes packed = str(gzipCompress(bytes(json)));
    // The frame is ten bytes longer than its payload. The decoder test relies on the same
    // difference when it checks the decoded length.
    Bytes frame(packed.size() + 10, '\0');
    int length = static_cast<int>(frame.size());
    const int result = scrambleEncodeWith(currentScrambleConstants(), 0xA5A5A5A5u, 14, "4e8d0a1c6b5f9e27",
                                          reinterpret_cast<const unsigned char*>(packed.data()),
                                          static_cast<int>(packed.size()), reinterpret_cast<unsigned char*>(frame.data()),
                                          &length);
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(result, 0);
    return frame;
}

const std::vector<Bytes>& jsonCorpus()
{
    // Built once, on the first call. The entries mix numbers and strings for the same kind of
    // field, escaped and raw non-ASCII text, nesting, and an array with a trailing comma, which
    // the parser accepts.
    static const std::vector<Bytes> corpus = {
        R"({"state":{"code":2000000,"msg":""},"data":{"list":[{"id":1,"name":"a\/b"},{"id":"2"}],"total":2}})",
        R"({"status":"ok","statusCode":"2000900","data":{"msgType":6,"giftCost":2.5e-1,"nickname":"\u4e2d\uD83D\uDE00"}})",
        R"([1,-0.5,true,false,null,"x",[],{},[1,]])",
        "{\"raw\":\"\xe4\xb8\xad\",\"esc\":\"\\\"\\\\\\b\\f\\n\\r\\t\"}\n",
        "[[[[{\"a\":[[[]]]}]]]]",
    };
    return corpus;
}

TEST(FuzzTest, JsonReader)
{
    Mutator mutator(20240611u);
    SilencedStderr silence;
    int parsed = 0;
    for (int i = 0; i < kInputsPerDecoder; ++i) {
        const Bytes input = mutator.mutate(jsonCorpus());
        VVJsonRW json;
        // The text goes in without its length, so a NUL put in by a mutation ends it there.
        // Rejected input is a normal outcome.
        if (!json.parse(input.c_str()))
            continue;
        ++parsed;
        // Whatever parses writes back, and what is written parses to itself.
        std::string written;
        ASSERT_TRUE(json.toString(written)) << input;
        VVJsonRW again;
        ASSERT_TRUE(again.parse(written.c_str())) << written;
        std::string rewritten;
        ASSERT_TRUE(again.toString(rewritten));
        // Compared with the first writing, not with the input, whose whitespace the writer does
        // not keep.
        ASSERT_EQ(rewritten, written);
        std::wstring value;
        for (const char* path : {"state/code", "data/list", "data/nickname", "raw", "esc", "status"})
            json.getValue(path, value);
        const int size = json.getArraySize("data/list");
        // Starts one before the first element and ends one past the last. For a size of 2, e is
        // -1, 0, 1, 2 and the keys are "id", "", "id", "". The results are ignored; only the
        // accesses matter.
        for (int e = -1; e <= size; ++e)
            json.getArrayValue("data/list", e, value, e % 2 ? "id" : "");
    }
    EXPECT_GT(parsed, 100);  // the mutations must not only make garbage
}

TEST(FuzzTest, ScrambledReplyDecoder)
{
    const testsupport::ScopedProtocolSettings defaults;
    std::vector<Bytes> corpus;
    for (const Bytes& json : jsonCorpus())
        corpus.push_back(scrambledReply(json));
    // Shorter than the ten bytes a frame adds, so too-short input is in the corpus from the start.
    corpus.push_back("m90");
    Mutator mutator(77u);
    int decoded = 0;
    for (int i = 0; i < kInputsPerDecoder; ++i) {
        const Bytes input = mutator.mutate(corpus);
        ScrambleBuffer buffer;
        const int result = scrambleDecodeToBuffer(buffer, reinterpret_cast<const unsigned char*>(input.data()),
                                                  static_cast<int>(input.size()));
        if (result == ScrambleOk) {
            ++decoded;
            ASSERT_EQ(buffer.length, static_cast<int>(input.size()) - 10);
        } else {
            // A refused frame must leave no buffer behind.
            ASSERT_EQ(buffer.data, nullptr);
        }
        // And the whole reply path on top of it.
        protocol::HttpPacketBase packet;
        const protocol::ReplyRead read = packet.unmarshal(bytes(input));
        // Checked in one direction only: a frame that unscrambles may still fail later, as gzip or
        // as JSON.
        if (result != ScrambleOk) {
            ASSERT_EQ(packet.code(), protocol::kUndecodableCode);
            ASSERT_FALSE(read.isRead());
        }
    }
    EXPECT_GT(decoded, 10);
}

TEST(FuzzTest, ChatStreamReader)
{
    std::vector<Bytes> corpus;
    for (const Bytes& json : jsonCorpus()) {
        DanMuHeader header;
        corpus.push_back(str(protocol::makeDanMuFrame(header, bytes(json + "\n"))));
        // Each document gives a plain frame and then a compressed one, so even indices are plain
        // and odd ones compressed.
        header.compressed = true;
        corpus.push_back(str(protocol::makeDanMuFrame(header, gzipCompress(bytes(json + "\n")))));
    }
    // Three frames back to back, plain, compressed and plain, so that one read can complete
    // several.
    corpus.push_back(corpus[0] + corpus[3] + corpus[4]);
    Mutator mutator(4242u);
    int frames = 0;
    // Outlives the single input: what a cut frame leaves behind runs into the next input, as on a
    // stream that lost its place.
    protocol::DanMuFrameReader reader;
    for (int i = 0; i < kInputsPerDecoder; ++i) {
        const Bytes input = mutator.mutate(corpus);
        // Delivered in reads of random sizes, as TCP would.
        size_t offset = 0;
        while (offset < input.size()) {
            // At least 1 and at most what remains, so the loop always advances and ends exactly at
            // the input's end.
            const size_t chunk = 1 + mutator.pick(input.size() - offset);
            reader.append(bytes(input.substr(offset, chunk)));
            offset += chunk;
            protocol::DanMuFrame frame;
            // One append may complete several frames, so they are drained until next gives
            // something other than Frame.
            for (;;) {
                const auto result = reader.next(frame);
                if (result != protocol::DanMuFrameReader::Result::Frame)
                    break;
                ++frames;
                protocol::DanMuMessageBody body;
                if (!body.unmarshal(frame.body).isParsed()) {
                    // A body that failed to parse must not show a status code from its readable
                    // part.
                    EXPECT_EQ(body.statusCodeValue(), 0u);
                }
            }
        }
        if (i % 16 == 0)
            reader.reset();  // a new connection now and then
    }
    EXPECT_GT(frames, 1000);
}

TEST(FuzzTest, NestingBeyondReason)
{
    // 150,000 levels: far beyond any reply, deep enough to overflow the stack
    // of a reader, writer or walk that recursed once per level.
    constexpr size_t kLevels = 150000;
    const Bytes arrays = Bytes(kLevels, '[') + Bytes(kLevels, ']');
    // Arrays and objects alternate. Four levels would read [{"password":[{"password":"x"}]}]; as
    // kLevels is even, the innermost level is an object and "x" is the value of a password key.
    Bytes secrets;
    for (size_t i = 0; i < kLevels; ++i)
        secrets += i % 2 ? "{\"password\":" : "[";
    secrets += "\"x\"";
    // Tests before it decrements, so the body sees kLevels - 1 down to 0 and the unsigned index
    // never has to be negative. The closers thus mirror the openers.
    for (size_t i = kLevels; i-- > 0;)
        secrets += i % 2 ? "}" : "]";
    const Bytes neverClosed = Bytes(kLevels, '[');
    const testsupport::ScopedProtocolSettings defaults;
    SilencedStderr silence;
    const struct {
        const Bytes* text;
        bool complete;
    } cases[] = {{&arrays, true}, {&secrets, true}, {&neverClosed, false}};
    for (const auto& [text, complete] : cases) {
        VVJsonRW json;
        ASSERT_EQ(json.parse(text->c_str()), complete);
        if (complete) {
            std::string written;
            ASSERT_TRUE(json.toString(written));
            VVJsonRW again;
            ASSERT_TRUE(again.parse(written.c_str()));
        }
        // Also run after the failed parse, when there is no tree to walk.
        std::wstring value;
        json.getValue("password/password", value);
        json.getArraySize("");
        // Only the second document contains "x"; there the masking must reach the deepest level.
        EXPECT_EQ(protocol::maskSecretsForLog(*text).find("\"x\""), std::string::npos);
        protocol::DanMuMessageBody body;
        if (!body.unmarshal(bytes(*text + "\n")).isParsed()) {
            EXPECT_TRUE(body.statusCode.isEmpty());
        }
        protocol::HttpPacketBase packet;
        (void)packet.unmarshal(bytes(scrambledReply(*text)));  // whatever it reads, it must not crash
    }
}

TEST(FuzzTest, ConfigFileThatIsAPipe)
{
    // A reader of a named pipe would wait for a writer for ever.
    testsupport::TempDir dir;
    // Declared after dir, so it is destroyed while the directory still exists.
    testsupport::FifoTrap pipe(dir.file("config.ini"));
    const protocol::ProtocolSettings settings = protocol::ProtocolSettings::fromConfigFile(pipe.path());
    const protocol::ProtocolSettings defaults;
    EXPECT_EQ(settings.requestKey(), defaults.requestKey());
    EXPECT_EQ(settings.liveScheme(), defaults.liveScheme());
    // Points the endpoint getters at the directory of the pipe, so this second reader of
    // config.ini is tested as well.
    resetEndpointSettingsForTesting(QString::fromStdString(dir.path()));
    EXPECT_EQ(getLiveServerHost(), QStringLiteral("live.tavix.net"));
    EXPECT_EQ(getDanmuServerPort(), 9050u);
    resetEndpointSettingsForTesting(QString());
    // Comes last so that it covers both readers: neither may have opened the pipe, even briefly.
    EXPECT_EQ(pipe.readers(), 0);
}

} // namespace
