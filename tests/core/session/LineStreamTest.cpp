// The line stream, driven through the transfer's entry points as the transfer would drive it.
#include "core/session/LineStream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fstream>
#include <sstream>

#include "core/foundation/Log.h"
#include "support/LoopbackListener.h"
#include "support/TempDir.h"

namespace scrivlet {
namespace {

struct Collected {
    std::vector<std::string> lines;
    int ends = 0;
    std::optional<ClientError> failure;

    LineStream::Consumer consumer() {
        return {[this](std::string line) { lines.push_back(std::move(line)); },
                [this](std::optional<ClientError> f) {
                    ++ends;
                    failure = std::move(f);
                }};
    }
};

std::shared_ptr<LineStream> stream(LineLimits limits = {}) {
    return LineStream::make(Http::Request{"https://stream.invalid/v1/rewrite", "POST", {}, {}, 60}, 5, limits);
}

// A port on 127.0.0.1 that takes connections and never answers, while it lives: a transfer to it
// neither answers nor ends on its own while a test drives the stream.
class SilentPort {
public:
    SilentPort() {
        const auto listener = testing::listenOnLoopback();
        fd_ = listener.fd;
        port_ = listener.port;
    }
    ~SilentPort() { close(); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/rewrite"; }
    // The kernel resets the connections still waiting to be taken, so a transfer to the port ends.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// start() opens a real transfer on a thread of its own, which holds the stream until it ends. A
// test that opened one closes the port and waits for the transfer to let go before it returns: a
// transfer still running when the test program exits works in libraries that exit is tearing down.
void closeAndAwaitTheTransfer(SilentPort& port, std::shared_ptr<LineStream>& s) {
    const std::weak_ptr<LineStream> held = s;
    s.reset();
    port.close();
    for (int i = 0; i < 3000 && !held.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(held.expired()) << "the transfer did not end";
}

std::vector<std::string> linesOf(std::initializer_list<std::string_view> chunks, bool attachFirst) {
    auto s = stream();
    Collected c;
    s->receivedResponse({200, {}});
    if (attachFirst) s->body(c.consumer());
    for (auto chunk : chunks) s->receivedData(chunk);
    s->completed(std::nullopt);
    if (!attachFirst) s->body(c.consumer());
    EXPECT_EQ(c.ends, 1);
    EXPECT_FALSE(c.failure);
    return c.lines;
}

TEST(LineStream, CutsLinesTheSameWhicheverSideComesFirst) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::initializer_list<std::string_view> chunks;
        Lines lines;
    };
    const Case cases[] = {
        {{"data: a\n", "data: b\n"}, {"data: a", "data: b"}},
        {{"da", "ta: spl", "it\nnext\n"}, {"data: split", "next"}},
        {{"one\r\n", "\r\r two \r\r\n", "in\rside\n"}, {"one", " two ", "in\rside"}},
        {{"a\n\nb\n"}, {"a", "", "b"}},
        {{"a\nlast without feed"}, {"a", "last without feed"}},
        {{"a\n"}, {"a"}},
        // "é" (C3 A9) and "€" (E2 82 AC) cut between chunks are decoded whole.
        {{"caf\xC3", "\xA9 \xE2\x82", "\xAC\n"}, {"caf\u00E9 \u20AC"}},
        {{"bad \xFF byte\n"}, {"bad \uFFFD byte"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linesOf(c.chunks, true), c.lines);
        EXPECT_EQ(linesOf(c.chunks, false), c.lines);
    }
}

TEST(LineStream, ALateConsumerGetsTheKeptLinesFirstThenTheLiveOnes) {
    auto s = stream();
    Collected c;
    s->receivedResponse({200, {}});
    s->receivedData("1\n2\n");
    s->receivedData("3\n4");
    s->body(c.consumer());
    EXPECT_EQ(c.lines, (std::vector<std::string>{"1", "2", "3"}));
    s->receivedData("\n5\n");
    s->completed(std::nullopt);
    EXPECT_EQ(c.lines, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(c.ends, 1);
}

TEST(LineStream, LinesThatArriveWhileKeptOnesAreHandedOverKeepTheirPlace) {
    auto s = stream();
    s->receivedResponse({200, {}});
    s->receivedData("1\n2\n");
    Collected c;
    bool fed = false;
    LineStream::Consumer consumer = c.consumer();
    consumer.line = [&](std::string line) {
        c.lines.push_back(line);
        // The transfer goes on while the consumer is still busy with the kept lines.
        if (!fed) {
            fed = true;
            s->receivedData("3\n");
        }
    };
    s->body(consumer);
    s->receivedData("4\n");
    s->completed(std::nullopt);
    EXPECT_EQ(c.lines, (std::vector<std::string>{"1", "2", "3", "4"}));
}

class LineStreamFailure : public ::testing::Test {
protected:
    void SetUp() override { Log::resetForTesting({true, (dir / "log").string(), "app"}); }
    void TearDown() override { Log::resetForTesting({}); }
    int networkLines() {
        std::ifstream in(dir / "log");
        std::string line;
        int n = 0;
        while (std::getline(in, line)) n += line.find("]   network: connection reset") != std::string::npos;
        return n;
    }
    testing::TempDir dir;
};

TEST_F(LineStreamFailure, BeforeTheHeadFailsTheWaitingStart) {
    // The transfer that start() opens waits on a port that never answers: the failure the test
    // hands the stream is the only end it sees.
    SilentPort silent;
    auto s = LineStream::make(Http::Request{silent.url(), "POST", {}, {}, 60}, 5, {});
    std::optional<LineStream::HeadResult> result;
    s->start([&](LineStream::HeadResult r) { result = std::move(r); });
    s->completed(Http::TransportError(56, "connection reset"));
    ASSERT_TRUE(result);
    const auto* error = std::get_if<ClientError>(&*result);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ClientError::Kind::transport);
    EXPECT_EQ(networkLines(), 1);
    closeAndAwaitTheTransfer(silent, s);
}

TEST_F(LineStreamFailure, AfterSomeLinesDeliversThemThenTheTransportError) {
    for (bool attachFirst : {true, false}) {
        auto s = stream();
        Collected c;
        s->receivedResponse({200, {}});
        if (attachFirst) s->body(c.consumer());
        s->receivedData("data: one\ndata: tw");
        s->completed(Http::TransportError(56, "connection reset"));
        if (!attachFirst) s->body(c.consumer());
        EXPECT_EQ(c.lines, (std::vector<std::string>{"data: one", "data: tw"}));
        ASSERT_EQ(c.ends, 1);
        // Whether the consumer came early or late, one failure has one type.
        ASSERT_TRUE(c.failure);
        EXPECT_EQ(c.failure->kind(), ClientError::Kind::transport);
        EXPECT_EQ(c.failure->underlying()->code(), 56);
    }
}

TEST(LineStream, ATransferThatEndsWithoutAHeadGivesAnEmptyResponse) {
    for (bool startFirst : {true, false}) {
        SilentPort silent;
        // The transfer that start() opens waits on a port that never answers, so the end the test
        // hands the stream is the only one.
        auto s = LineStream::make(Http::Request{silent.url(), "POST", {}, {}, 60}, 5, {});
        // The transfer's own thread may end first and answer the waiter itself.
        std::mutex mutex;
        std::condition_variable answered;
        std::optional<LineStream::HeadResult> result;
        auto wait = [&](LineStream::HeadResult r) {
            std::lock_guard guard(mutex);
            result = std::move(r);
            answered.notify_all();
        };
        if (startFirst) s->start(wait);
        s->completed(std::nullopt);
        if (!startFirst) s->start(wait);
        std::unique_lock guard(mutex);
        ASSERT_TRUE(answered.wait_for(guard, std::chrono::seconds(10), [&] { return result.has_value(); }));
        const auto* error = std::get_if<ClientError>(&*result);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ClientError::Kind::emptyResponse);
        guard.unlock();
        closeAndAwaitTheTransfer(silent, s);
    }
}

TEST(LineStream, RefusesLinesAndBodiesBeyondItsLimits) {
    auto s = stream({16, 1024});
    s->receivedResponse({200, {}});
    EXPECT_TRUE(s->receivedData("short line\n"));
    EXPECT_FALSE(s->receivedData("a line far longer than sixteen bytes"));

    auto big = stream({1024, 32});
    big->receivedResponse({200, {}});
    EXPECT_TRUE(big->receivedData(std::string(20, 'x') + "\n"));
    EXPECT_FALSE(big->receivedData(std::string(20, 'y') + "\n"));
}

}  // namespace
}  // namespace scrivlet
