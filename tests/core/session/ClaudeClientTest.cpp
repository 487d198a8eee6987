// The service client over the real HTTP path, against the service stand-in on 127.0.0.1.
#include "core/session/ClaudeClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "proxy/ServiceFixture.h"
#include "support/LoopbackListener.h"

namespace scrivlet {
namespace {

using namespace std::chrono_literals;
using proxy::Reply;
namespace events = proxy::events;

// The pieces a call handed over, observable from the test thread.
struct Pieces {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> list;

    ClaudeClient::OnDelta sink() {
        return [this](const std::string& piece) {
            std::lock_guard lock(mutex);
            list.push_back(piece);
            arrived.notify_all();
        };
    }
    bool waitFor(std::size_t n) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, 10s, [&] { return list.size() >= n; });
    }
    std::vector<std::string> all() {
        std::lock_guard lock(mutex);
        return list;
    }
};

// The answer or the error message of a finished call.
struct Outcome {
    std::optional<std::string> answer;
    std::optional<ClientError> error;
    std::string message() const { return error ? error->errorDescription() : "answer: " + *answer; }
};

Outcome outcomeOf(std::future<ClaudeClient::Result> future) {
    if (future.wait_for(20s) != std::future_status::ready) {
        ADD_FAILURE() << "the call did not end";
        return {};
    }
    auto result = future.get();
    if (auto* error = std::get_if<ClientError>(&result)) return {std::nullopt, *error};
    return {std::get<std::string>(result), std::nullopt};
}

ClaudeClient::Rewrite sampleRewrite() {
    ClaudeClient::Rewrite r;
    r.systemPrefix = "\u27E6invariants\u27E7";
    r.systemTail = "\u27E6chat\u27E7";
    r.user = "<draft>\nexplain   this  regex\n</draft>\n\nRewrite the draft.";
    return r;
}

class ClaudeClientService : public testing::ServiceFixture {
protected:
    proxy::Options standInOptions() override {
        proxy::Options o;
        o.blocks = proxy::PromptBlocks({{"invariants", "Keep every fact."}, {"chat", "Write like a chat."}});
        return o;
    }

    ClaudeClient client(double timeout = 30) {
        ClaudeClient::Config config;
        config.model = "claude-haiku-4-5";
        config.timeout = timeout;
        return ClaudeClient(config, ClaudeClient::Backend::hostedByAccount());
    }

    Outcome call(ClaudeClient& c, Pieces& pieces, ClaudeClient::Rewrite r = sampleRewrite()) {
        return outcomeOf(c.rewrite(std::move(r), pieces.sink()));
    }

    // The outcome of one scripted reply.
    Outcome replyWith(Reply reply) {
        standIn->scriptRewrite(std::move(reply));
        auto c = client();
        Pieces pieces;
        return call(c, pieces);
    }
};

TEST_F(ClaudeClientService, StreamsPiecesAsTheyArrive) {
    registered();
    auto hold = std::make_shared<proxy::Gate>();
    Reply reply = Reply::answer({"Explain ", "what this ", "regex does"});
    reply.steps.insert(reply.steps.begin() + 4, proxy::Step{"", {}, hold});  // after the second piece
    standIn->scriptRewrite(reply);

    auto c = client();
    Pieces pieces;
    auto future = c.rewrite(sampleRewrite(), pieces.sink());
    ASSERT_TRUE(pieces.waitFor(2));
    EXPECT_EQ(future.wait_for(0s), std::future_status::timeout);
    EXPECT_EQ(pieces.all(), (std::vector<std::string>{"Explain ", "what this "}));
    hold->open();

    const auto outcome = outcomeOf(std::move(future));
    EXPECT_EQ(outcome.message(), "answer: Explain what this regex does");
    EXPECT_EQ(pieces.all(), (std::vector<std::string>{"Explain ", "what this ", "regex does"}));
}

TEST_F(ClaudeClientService, TheStandInEchoesTheDraftWithItsPromptExpanded) {
    registered();
    auto c = client();
    Pieces pieces;
    EXPECT_EQ(call(c, pieces).message(), "answer: explain this regex");
    EXPECT_EQ(standIn->expandedPrompts(), (std::vector<std::string>{"Keep every fact.\n\nWrite like a chat."}));

    auto unknown = sampleRewrite();
    unknown.systemTail = "\u27E6no-such-block\u27E7";
    EXPECT_EQ(call(c, pieces, unknown).error->status(), 400);
}

TEST_F(ClaudeClientService, MapsErrorStatuses) {
    registered();
    const std::string body300 = std::string(200, 'a') + std::string(100, 'b');
    struct Case {
        Reply reply;
        std::string message;
    };
    const Case cases[] = {
        {Reply::plain(429, "{}", {{"retry-after", "2.7"}}), "Rate limited. Try again in 2s."},
        {Reply::plain(429, "{}"), "Rate limited."},
        {Reply::plain(429, "{}", {{"retry-after", "soon"}}), "Rate limited."},
        {Reply::plain(503, R"({"error":"anything"})"), "Lumeno is over its monthly budget. Try again next month."},
        {Reply::plain(500, body300, {}, "text/plain"), "API error 500: " + std::string(200, 'a')},
        // The lines of an error body are joined with nothing between them.
        {Reply::plain(502, "bad\ngateway\n", {}, "text/plain"), "API error 502: badgateway"},
    };
    for (const auto& c : cases) EXPECT_EQ(replyWith(c.reply).message(), c.message);
}

TEST_F(ClaudeClientService, ReadsTheEventStream) {
    registered();
    const auto start = events::messageStart();
    const auto stop = events::messageStop();
    struct Case {
        std::vector<std::string> chunks;
        std::string message;
    };
    const Case cases[] = {
        // "[DONE]" does not end the reply; the events after it are still read.
        {{start, events::delta("one "), "data: [DONE]\n\n", events::delta("two"), stop}, "answer: one two"},
        // Malformed and unexpected events are skipped, never fatal.
        {{": a comment\n", "event: ping\n", "data:\n", "data: {not json\n", "data: [1,2]\n", "data: {}\n",
          "data: {\"type\":7}\n", "data: {\"type\":\"content_block_delta\",\"delta\":\"x\"}\n",
          "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"input_json_delta\",\"text\":\"no\"}}\n",
          "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":5}}\n",
          "data:\t{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"kept\"}}  \n",
          "data: {\"type\":\"message_delta\",\"delta\":7}\n", stop},
         "answer: kept"},
        {{start, events::delta("I won't."), events::messageDelta("refusal", "harm", "This asks for a threat."), stop},
         "This asks for a threat."},
        {{start, events::messageDelta("refusal", "harm"), stop}, "The model declined to rewrite this text."},
        {{start, events::delta("Fine."), events::messageDelta("refusal"), events::messageDelta("end_turn"), stop},
         "answer: Fine."},
        {{start, events::delta("half"), events::error("Overloaded"), events::delta(" more")}, "The model stopped: Overloaded"},
        {{start, "data: {\"type\":\"error\",\"error\":{\"message\":42}}\n"}, "The model stopped: stream error"},
        {{start, events::messageDelta("end_turn"), stop}, "The model returned nothing."},
        {{start, events::delta(" \n "), events::delta("\t"), stop}, "The model returned nothing."},
        {{start, events::delta("```\nHi \u2014 there\n```"), stop}, "answer: Hi, there"},
    };
    for (const auto& c : cases) EXPECT_EQ(replyWith(Reply::stream(c.chunks)).message(), c.message);
}

TEST_F(ClaudeClientService, AStreamCutMidEventIsATransportFailure) {
    registered();
    Reply reply = Reply::stream({events::messageStart(), events::delta("Explain "),
                                 "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_d"});
    reply.cut = true;
    standIn->scriptRewrite(reply);
    auto c = client();
    Pieces pieces;
    const auto outcome = call(c, pieces);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), ClientError::Kind::transport);
    EXPECT_EQ(pieces.all(), std::vector<std::string>{"Explain "});
}

// A server on 127.0.0.1 that answers one request with exactly the given bytes and then closes
// the connection, so the framing of the reply is the test's to choose.
class RawReply {
public:
    explicit RawReply(std::string bytes) : bytes_(std::move(bytes)) {
        const auto listener = testing::listenOnLoopback();
        listener_ = listener.fd;
        port_ = listener.port;
        thread_ = std::thread([this] { serve(); });
    }
    ~RawReply() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    void serve() {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        // The request: its head, then as many body bytes as it announced.
        std::string request;
        char buffer[4096];
        std::size_t headEnd = std::string::npos;
        std::size_t wanted = 0;
        for (;;) {
            if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos) {
                const auto at = request.find("Content-Length: ");
                wanted = headEnd + 4 + (at < headEnd ? std::stoul(request.substr(at + 16)) : 0);
            }
            if (headEnd != std::string::npos && request.size() >= wanted) break;
            const auto n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        ::send(fd, bytes_.data(), bytes_.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }

    std::string bytes_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

std::string chunked(const std::string& body) {
    std::ostringstream out;
    out << std::hex << body.size() << "\r\n" << body << "\r\n";
    return out.str();
}

TEST_F(ClaudeClientService, AReplyThatEndsBeforeTheServiceSaidDoneFailsWhateverItsFraming) {
    registered();
    const std::string hello = events::messageStart() + events::delta("Hello ");
    // The last event is whole as JSON but its line was never ended: it may be cut, so it is not read.
    const std::string cut = hello + R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":"world"}})";
    const std::string whole = hello + events::delta("world") + events::messageDelta("end_turn") + events::messageStop();
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n";
    struct Case {
        const char* framing;
        std::string reply;
        std::string message;
    };
    const Case cases[] = {
        {"length, cut short", head + "Content-Length: 4000\r\n\r\n" + cut, "Connection problem"},
        {"length, all of it", head + "Content-Length: " + std::to_string(cut.size()) + "\r\n\r\n" + cut,
         "Connection problem"},
        {"chunked, cut short", head + "Transfer-Encoding: chunked\r\n\r\n" + chunked(cut), "Connection problem"},
        {"chunked, all of it", head + "Transfer-Encoding: chunked\r\n\r\n" + chunked(cut) + "0\r\n\r\n",
         "Connection problem"},
        {"neither", head + "Connection: close\r\n\r\n" + cut, "Connection problem"},
        {"neither, finished", head + "Connection: close\r\n\r\n" + whole, "answer: Hello world"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.framing);
        RawReply server(c.reply);
        pointAt(server.origin());
        auto client = this->client();
        Pieces pieces;
        const auto outcome = call(client, pieces);
        EXPECT_EQ(outcome.message().substr(0, c.message.size()), c.message) << outcome.message();
        if (outcome.error) {
            EXPECT_EQ(outcome.error->kind(), ClientError::Kind::transport);
            EXPECT_EQ(pieces.all(), std::vector<std::string>{"Hello "});  // the session rolls these back
        }
    }
}

TEST_F(ClaudeClientService, AStalledStreamEndsAtTheIdleLimitButASlowOneDoesNot) {
    registered();
    // The limit is set from this machine's own time for a whole answer, so that a busy machine's
    // slowness is not taken for a stall: four times that, and never under a second.
    standIn->scriptRewrite(Reply::answer({"quick"}));
    auto unhurried = client();
    Pieces quick;
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(call(unhurried, quick).message(), "answer: quick");
    const double answer = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double limit = std::max(1.0, 4 * answer);
    // Events keep coming, each a quarter of the idle limit apart, for the whole limit.
    const auto gap = std::chrono::milliseconds(static_cast<int>(limit * 250));
    standIn->scriptRewrite(Reply::answer({"slow ", "but ", "steady ", "wins"}, gap));
    auto c = client(limit);
    Pieces slow;
    EXPECT_EQ(call(c, slow).message(), "answer: slow but steady wins");

    auto never = std::make_shared<proxy::Gate>();
    Reply stalled = Reply::stream({events::messageStart(), events::delta("Explain ")});
    stalled.steps.push_back({"", {}, never});
    standIn->scriptRewrite(stalled);
    Pieces pieces;
    const auto outcome = call(c, pieces);
    never->open();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), ClientError::Kind::transport);
    EXPECT_EQ(pieces.all(), std::vector<std::string>{"Explain "});
}

TEST_F(ClaudeClientService, SendsNothingWithoutAnInstallToken) {
    auto c = client();
    Pieces pieces;
    store->saveInstallToken("");
    EXPECT_EQ(call(c, pieces).error->kind(), ClientError::Kind::notRegistered);
    Account::installStore(nullptr);
    EXPECT_EQ(call(c, pieces).error->kind(), ClientError::Kind::notRegistered);
    EXPECT_TRUE(standIn->requests().empty());
}

TEST_F(ClaudeClientService, SendsNothingToARefusedOrigin) {
    registered();
    pointAt("http://example.invalid:" + std::to_string(standIn->port()));
    auto c = client();
    Pieces pieces;
    EXPECT_EQ(call(c, pieces).error->kind(), ClientError::Kind::transport);
    EXPECT_TRUE(standIn->requests().empty());
}

TEST_F(ClaudeClientService, ANewRequestDoesNotWaitForAnOlderStream) {
    registered();
    auto hold = std::make_shared<proxy::Gate>();
    Reply older = Reply::answer({"old ", "answer"});
    older.steps.insert(older.steps.begin() + 3, proxy::Step{"", {}, hold});
    standIn->scriptRewrite(older);
    standIn->scriptRewrite(Reply::answer({"new ", "answer"}));

    auto c = client();
    Pieces oldPieces;
    auto first = c.rewrite(sampleRewrite(), oldPieces.sink());
    ASSERT_TRUE(hold->waitArrived(10s));
    Pieces newPieces;
    EXPECT_EQ(call(c, newPieces).message(), "answer: new answer");
    EXPECT_EQ(first.wait_for(0s), std::future_status::timeout);
    hold->open();
    EXPECT_EQ(outcomeOf(std::move(first)).message(), "answer: old answer");
}

TEST_F(ClaudeClientService, TheServiceSeesTheHeadersTheClientSet) {
    const std::string token = registered();
    auto r = sampleRewrite();
    r.surface = "textChat";
    r.practice = true;
    r.requestID = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";
    auto c = client();
    Pieces pieces;
    call(c, pieces, r);
    const auto sent = standIn->requests().back();
    EXPECT_EQ(sent.path, "v1/rewrite");
    EXPECT_EQ(sent.header("authorization"), "Bearer " + token);
    EXPECT_EQ(sent.header("x-scrivlet-surface"), "textChat");
    EXPECT_EQ(sent.header("x-lumeno-practice"), "1");
    EXPECT_EQ(sent.header("x-lumeno-request"), "7C9E6679-7425-40DE-944B-E07FC1F90AE7");
    EXPECT_EQ(nlohmann::json::parse(sent.body)["stream"], true);
}

}  // namespace
}  // namespace scrivlet
