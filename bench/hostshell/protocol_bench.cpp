// Costs of the protocol layer on realistic bodies: reading a reply, writing
// a request, the scrambler, and splitting a chat stream into messages.

#include "bodyscrambler.h"
#include "danmuframereader.h"
#include "danmumessagebody.h"
#include "giftlistpackets.h"
#include "httpbodycodec.h"
#include "normalloginpackets.h"
#include "protocolsettings.h"
#include "vvjsonrw.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A gift list reply of `count` gifts, as the platform writes it.
std::string giftListJson(int count)
{
    std::string json = R"({"state":{"code":2000000,"msg":""},"data":{"list":[)";
    for (int i = 0; i < count; ++i) {
        // Commas go before each gift but the first, so a count of 0 still gives a valid empty
        // list.
        if (i)
            json += ',';
        json += R"({"id":)" + std::to_string(i) + R"(,"name":"gift )" + std::to_string(i)
              + R"(","giftType":1,"payType":2,"goldPrice":100,"silverPrice":0,"description":"a shiny \u793c\u7269",)"
                R"("weight":)" + std::to_string(i) + R"(,"logo":"http:\/\/cdn.example\/g\/)" + std::to_string(i)
              + R"(.png","banner":"http:\/\/cdn.example\/b\/)" + std::to_string(i) + R"(.png"})";
    }
    return json + "]}}";
}

// Packs the JSON in the order a reply reader has to undo: gzip first, then the scrambler with the
// response key from the current settings. The frame gets 10 bytes more than the packed data, so
// 500 packed bytes go into a frame of 510.
QByteArray replyBody(const std::string& json)
{
    const QByteArray packed = gzipCompress(QByteArray::fromStdString(json));
    const auto settings = protocol::ProtocolSettings::current();
    QByteArray frame(packed.size() + 10, '\0');
    int length = static_cast<int>(frame.size());
    scrambleEncode(14, settings->responseKey().c_str(), reinterpret_cast<const unsigned char*>(packed.constData()),
                   static_cast<int>(packed.size()), reinterpret_cast<unsigned char*>(frame.data()), &length);
    return frame;
}

// The text is built once before the loop, while the reader is made anew for each parse, so its
// construction and destruction are part of the time.
void BM_JsonParseGiftList(benchmark::State& state)
{
    const std::string json = giftListJson(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        VVJsonRW reader;
        benchmark::DoNotOptimize(reader.parse(json.c_str()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(json.size()));
}
BENCHMARK(BM_JsonParseGiftList)->Arg(100)->Arg(1000);

// Measures the whole way back from the scrambled, zipped body to the gift list. The byte rate
// counts the packed body, not the JSON text, so it can't be compared directly with the rate of
// BM_JsonParseGiftList.
void BM_GiftListReplyUnmarshal(benchmark::State& state)
{
    const QByteArray body = replyBody(giftListJson(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        protocol::GiftListRespPacket reply;
        // A reply that fails to read ends the run with an error, as the time of a failed read
        // would otherwise pass for a fast result.
        if (!reply.unmarshal(body).isRead()) {
            state.SkipWithError("the gift list reply does not read");
            break;
        }
        benchmark::DoNotOptimize(reply.list.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
}
BENCHMARK(BM_GiftListReplyUnmarshal)->Arg(100)->Arg(1000);

// Covers each step from the filled-in fields to the encoded body. marshal() has to run before
// request.json is turned into text, and the packet is new in every round.
void BM_LoginRequestBody(benchmark::State& state)
{
    for (auto _ : state) {
        protocol::NormalLoginReqPacket request;
        request.loginName = QStringLiteral("anchor");
        request.password = QStringLiteral("secret/pass");
        request.marshal();
        std::string text;
        request.json.toString(text);
        benchmark::DoNotOptimize(encodeHttpBody(gzipCompress(QByteArray::fromStdString(text))));
    }
}
BENCHMARK(BM_LoginRequestBody);

// The encoded frame is made once, and each round decodes it back into payload, the buffer it came
// from. The sizes match, so the loop needs no buffer of its own: 16384 bytes of payload pair with
// a frame of 16394.
void BM_ScrambleDecode(benchmark::State& state)
{
    const auto settings = protocol::ProtocolSettings::current();
    const int size = static_cast<int>(state.range(0));
    std::string payload(static_cast<size_t>(size), 'x');
    std::string frame(static_cast<size_t>(size) + 10, '\0');
    int length = static_cast<int>(frame.size());
    scrambleEncode(14, settings->responseKey().c_str(), reinterpret_cast<const unsigned char*>(payload.data()), size,
                   reinterpret_cast<unsigned char*>(frame.data()), &length);
    for (auto _ : state) {
        // Set afresh in each round, because the call gets its address and could leave another
        // value behind.
        int out = size;
        scrambleDecode(settings->responseKey().c_str(), reinterpret_cast<const unsigned char*>(frame.data()), length,
                       reinterpret_cast<unsigned char*>(payload.data()), &out);
        benchmark::DoNotOptimize(payload.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_ScrambleDecode)->Arg(16 * 1024)->Arg(1024 * 1024);

void BM_ChatStreamOfCoalescedMessages(benchmark::State& state)
{
    // The final line break stands in an ordinary literal, since a raw one would hold a backslash
    // and an n instead.
    const QByteArray body = R"({"status":"ok","statusCode":"2000900","msg":"","data":{"msgType":3,"roomId":777,)"
                            R"("uid":2002,"nickname":"viewer","content":"nice play \u4e2d"}})"
                            "\n";
    QByteArray stream;
    for (int i = 0; i < 100; ++i)
        stream += protocol::makeDanMuFrame(DanMuHeader(), body);
    // The reader outlives the rounds, so bytes left over from one would come before the next
    // append. The inner loop therefore takes frames until next() reports something other than
    // Frame.
    protocol::DanMuFrameReader reader;
    protocol::DanMuFrame frame;
    for (auto _ : state) {
        reader.append(stream);
        while (reader.next(frame) == protocol::DanMuFrameReader::Result::Frame) {
            protocol::DanMuMessageBody message;
            benchmark::DoNotOptimize(message.unmarshal(frame.body).isParsed());
            benchmark::DoNotOptimize(message.uid);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100);
}
BENCHMARK(BM_ChatStreamOfCoalescedMessages);

} // namespace

// This main creates no Qt application object, so a benchmark that needs an event loop can't simply
// be added here.
BENCHMARK_MAIN();
