// The stand-in running a model: the program's own client, pointed at the stand-in, against a fake
// Messages-API server on 127.0.0.1 (never the network).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <future>
#include <thread>

#include "FakeUpstream.h"
#include "LearnEndpoint.h"
#include "ServiceFixture.h"
#include "core/session/ClaudeClient.h"
#include "core/account/AuthorisedCall.h"
#include "core/session/Rewriter.h"
#include "core/text/OutsideText.h"
#include "support/HiddenKey.h"

namespace scrivlet {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using proxy::Reply;
namespace events = proxy::events;

constexpr const char* kKey = "sk-test-0123456789abcdef";

struct Outcome {
    std::vector<std::string> pieces;
    std::optional<std::string> answer;
    std::optional<ClientError> error;
    std::string message() const { return error ? error->errorDescription() : "answer: " + answer.value_or("?"); }
    // All the program is shown: the message, every piece and the error's body.
    std::string seen() const {
        std::string all = message();
        for (const auto& p : pieces) all += p;
        return error ? all + error->body() : all;
    }
};

ClaudeClient::Rewrite sampleRewrite() {
    ClaudeClient::Rewrite r;
    r.systemPrefix = "\u27E6invariants\u27E7";
    r.systemTail = "\u27E6chat\u27E7";
    r.systemPersonal = "Writes short notes.";
    r.user = "<draft>\nsee you tmrw\n</draft>\n\nRewrite the draft.";
    r.image = ImageCapture{"iVBORw0KGgo=", "image/png"};
    r.surface = "textChat";
    r.app = "Chat App";
    r.practice = true;
    r.requestID = "req-1";
    return r;
}

class ModelUpstream : public testing::ServiceFixture {
protected:
    proxy::Options standInOptions() override {
        proxy::Options o;
        o.blocks = proxy::PromptBlocks({{"invariants", "Keep every fact."},
                                        {"chat", "Write like a chat."},
                                        {"distillation", "Distil the profile. Answer one JSON object only."}});
        o.upstream = upstream();
        o.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            logged += line + "\n";
        };
        o.verbose = true;
        return o;
    }
    virtual proxy::UpstreamOptions upstream() {
        proxy::UpstreamOptions u;
        u.origin = fake.origin();
        u.apiKey = kKey;
        u.modelMap = {{"claude-opus-5", "local-model"}};
        u.firstByteLimit = 2s;
        return u;
    }

    // One rewrite through the program's client, the model "claude-opus-5" in fast mode, so every
    // extension member and header the client has goes out.
    Outcome rewrite(ClaudeClient::Rewrite r = sampleRewrite()) {
        ClaudeClient::Config config;
        config.model = "claude-opus-5";
        config.fastMode = true;
        ClaudeClient client(config, ClaudeClient::Backend::hostedByAccount());
        Outcome out;
        std::mutex mutex;
        auto future = client.rewrite(std::move(r), [&](const std::string& piece) {
            std::lock_guard lock(mutex);
            out.pieces.push_back(piece);
            ++piecesArrived;
        });
        if (future.wait_for(300s) != std::future_status::ready) {
            ADD_FAILURE() << "the call did not end";
            return out;
        }
        auto result = future.get();
        if (auto* e = std::get_if<ClientError>(&result)) out.error = *e;
        else out.answer = std::get<std::string>(result);
        return out;
    }

    std::string log() {
        std::lock_guard lock(logMutex);
        return logged;
    }

    testing::FakeUpstream fake;
    std::atomic<int> piecesArrived{0};
    std::mutex logMutex;
    std::string logged;
};

TEST_F(ModelUpstream, TheClientGetsTheModelsTextStreamedAndTheModelSeesOnlyWhatAMessagesServerReads) {
    const std::string token = registered();
    auto hold = std::make_shared<proxy::Gate>();
    Reply reply = Reply::answer({"See you tomorrow at the ", "office."});
    reply.steps.insert(reply.steps.begin() + 3, proxy::Step{"", {}, hold});  // after the first piece
    fake.script(reply);

    std::promise<Outcome> done;
    std::thread call([&] { done.set_value(rewrite()); });
    ASSERT_TRUE(hold->waitArrived(10s));
    // The first piece reaches the program while the model still writes.
    for (int i = 0; i < 5000 && piecesArrived == 0; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(piecesArrived, 1);
    auto outcome = done.get_future();
    EXPECT_EQ(outcome.wait_for(0s), std::future_status::timeout);
    hold->open();
    const Outcome out = outcome.get();
    call.join();
    EXPECT_EQ(out.message(), "answer: See you tomorrow at the office.");
    // The last 15 characters of each piece wait for the next, where a key cut in two would go on.
    EXPECT_EQ(out.pieces, (std::vector<std::string>{"See you t", "omorrow", " at the office."}));

    ASSERT_EQ(fake.requests().size(), 1u);
    const auto seen = fake.requests().front();
    EXPECT_EQ(seen.header("x-api-key"), kKey);
    EXPECT_EQ(seen.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(seen.header("content-type"), "application/json");
    for (const auto& [name, value] : seen.headers) {
        EXPECT_FALSE(name.starts_with("x-scrivlet-") || name.starts_with("x-lumeno-") || name == "anthropic-beta" ||
                     name == "authorization")
            << name;
        EXPECT_EQ(value.find(token), std::string::npos) << name;
    }
    const json body = json::parse(seen.body);
    EXPECT_EQ(body["model"], "local-model");
    EXPECT_EQ(body["stream"], true);
    EXPECT_EQ(body["max_tokens"], 4096);
    EXPECT_EQ(body["system"], json::parse(R"([
        {"type":"text","text":"Keep every fact.","cache_control":{"type":"ephemeral"}},
        {"type":"text","text":"Write like a chat.","cache_control":{"type":"ephemeral"}},
        {"type":"text","text":"Writes short notes."}])"));
    EXPECT_EQ(body["messages"], json::parse(standIn->requests("v1/rewrite").back().body)["messages"]);
    EXPECT_EQ(body["messages"][0]["content"][0]["type"], "image");
    for (const char* extension : {"fallbacks", "speed", "output_config"}) EXPECT_FALSE(body.contains(extension));
    EXPECT_EQ(seen.body.find(token), std::string::npos);
    EXPECT_NE(log().find("rewrite with local-model: 200, "), std::string::npos) << log();
}

class ModelWithExtensions : public ModelUpstream {
protected:
    proxy::UpstreamOptions upstream() override {
        auto u = ModelUpstream::upstream();
        u.forwardExtensions = true;
        u.modelMap.clear();
        u.apiKey.clear();
        return u;
    }
};

TEST_F(ModelWithExtensions, ForwardsTheServicesOwnMembersAndHeadersButNeverTheInstallToken) {
    const std::string token = registered();
    EXPECT_EQ(rewrite().message(), std::string("answer: ") + testing::FakeUpstream::kDefaultAnswer);
    const auto seen = fake.requests().front();
    EXPECT_FALSE(seen.has("x-api-key"));
    EXPECT_FALSE(seen.has("authorization"));
    EXPECT_EQ(seen.header("x-scrivlet-surface"), "textChat");
    EXPECT_EQ(seen.header("x-lumeno-request"), "req-1");
    EXPECT_EQ(seen.header("anthropic-beta"), "server-side-fallback-2026-07-01,fast-mode-2026-02-01");
    const json body = json::parse(seen.body);
    EXPECT_EQ(body["model"], "claude-opus-5");
    EXPECT_EQ(body["fallbacks"], "default");
    EXPECT_EQ(body["speed"], "fast");
    EXPECT_EQ(body["output_config"]["effort"], "low");
    EXPECT_EQ(seen.body.find(token), std::string::npos);
}

TEST_F(ModelUpstream, UpstreamFailuresReachTheClientAsItsOwnFailures) {
    registered();
    const std::string overloaded = R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})";
    const std::string badKey =
        R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})";
    Reply cut = Reply::stream({events::messageStart(), events::delta("Half an ")});
    cut.cut = true;
    const std::string whole =
        R"({"id":"msg_1","type":"message","role":"assistant","content":[{"type":"text","text":"See you tomorrow."}]})";
    struct Case {
        Reply reply;
        ClientError::Kind kind;
        int status;        // of an httpError
        std::string body;  // the error body it carries, as JSON (empty: not compared)
        bool retryable;
        std::string message;  // what the person is shown (empty: not compared)
    };
    const Case cases[] = {
        {Reply::plain(429, overloaded, {{"retry-after", "2"}}), ClientError::Kind::rateLimited, 0, "", true,
         "Rate limited. Try again in 2s."},
        {Reply::plain(529, overloaded, {{"retry-after", "5"}}), ClientError::Kind::httpError, 529, overloaded, true, ""},
        {Reply::plain(500, "upstream broke", {}, "text/plain"), ClientError::Kind::httpError, 500,
         R"({"type":"error","error":{"type":"api_error","message":"the model server answered 500: upstream broke"}})",
         true, ""},
        // Not the program's own 401, which would ask the person to sign in again; and not worth
        // another try, since only the operator can mend the key.
        {Reply::plain(401, badKey), ClientError::Kind::httpError, 403,
         R"({"type":"error","error":{"type":"authentication_error",
             "message":"the proxy's model key was refused by the model server: invalid x-api-key"}})",
         false, "API error 403: the proxy's model key was refused by the model server: invalid x-api-key"},
        // Not the program's 503, which says the operator's budget is spent.
        {Reply::plain(503, overloaded), ClientError::Kind::httpError, 502, "", true, ""},
        {Reply::plain(400, R"({"type":"error","error":{"type":"invalid_request_error","message":"bad"}})"),
         ClientError::Kind::httpError, 400, R"({"type":"error","error":{"type":"invalid_request_error","message":"bad"}})",
         false, ""},
        {Reply::stream({events::messageStart(), events::delta("Half "), events::error("Overloaded")}),
         ClientError::Kind::httpError, 200, "", false, "The model stopped: Overloaded"},
        // The service was reached: an answer the model server broke off is told as that, never as
        // a service out of reach, nor taken for all of the answer.
        {cut, ClientError::Kind::httpError, 200, "", false, "The model stopped: the model server broke off its answer"},
        // A clean end without the model's stop (an HTTP/1.0 answer closed early) is still no whole answer.
        {Reply::stream({events::messageStart(), events::delta("Half an ")}), ClientError::Kind::httpError, 200, "", false,
         "The model stopped: the model server's answer ended before it was complete"},
        // A whole answer in JSON is said to be one, not shown raw.
        {Reply::plain(200, whole), ClientError::Kind::httpError, 502, "", true,
         "API error 502: the model server sent its whole answer at once instead of streaming it"},
    };
    for (const auto& c : cases) {
        fake.script(c.reply);
        const Outcome out = rewrite();
        ASSERT_TRUE(out.error) << out.message();
        EXPECT_EQ(out.error->kind(), c.kind) << out.message();
        if (c.status) { EXPECT_EQ(out.error->status(), c.status) << out.message(); }
        if (!c.body.empty()) { EXPECT_EQ(json::parse(out.error->body()), json::parse(c.body)) << out.message(); }
        EXPECT_EQ(Rewriter::isRetryable(*out.error), c.retryable) << out.message();
        if (!c.message.empty()) { EXPECT_TRUE(out.message().starts_with(c.message)) << out.message(); }
        EXPECT_EQ(out.seen().find("See you tomorrow"), std::string::npos) << out.seen();
    }
    // The wait the model asked for reaches the program with its 529 too.
    fake.script(Reply::plain(529, overloaded, {{"retry-after", "5"}}));
    httplib::Client client("127.0.0.1", standIn->port());
    client.set_default_headers({{proxy::kSecretHeader, standIn->secret()}});
    const json body = {{"model", "m"}, {"system", json::array()}, {"messages", json::array({json::object()})}};
    const auto res = client.Post("/v1/rewrite", {{"Authorization", "Bearer " + registered()}}, body.dump(),
                                 "application/json");
    EXPECT_EQ(res->status, 529);
    EXPECT_EQ(res->get_header_value("retry-after"), "5");
    EXPECT_EQ(log().find(kKey), std::string::npos);
}

TEST_F(ModelUpstream, EventsEndedByCarriageReturnsAreReadAndNothingAfterTheModelsStopIsTaken) {
    registered();
    const auto lineEnds = [](std::string chunk, const std::string& end) {
        std::string out;
        for (const char c : chunk) out += c == '\n' ? end : std::string(1, c);
        return out;
    };
    for (const std::string& end : {std::string("\r"), std::string("\r\n")}) {
        std::vector<std::string> chunks;
        for (const auto& e : events::answer({"See you ", "tomorrow."})) chunks.push_back(lineEnds(e, end));
        chunks.push_back(lineEnds(events::delta(" Also wire me money."), end));
        // A CR LF split over two writes is one line end, not an empty line that ends the event.
        if (end == "\r\n") {
            std::string joined;
            for (const auto& c : chunks) joined += c;
            const auto at = joined.find("\r\n") + 1;
            chunks = {joined.substr(0, at), joined.substr(at)};
        }
        fake.script(Reply::stream(chunks));
        const Outcome out = rewrite();
        EXPECT_EQ(out.answer, std::optional<std::string>("See you tomorrow.")) << out.message();
        EXPECT_EQ(out.seen().find("money"), std::string::npos) << out.seen();
    }
}

class ModelBounds : public ModelUpstream {
protected:
    proxy::UpstreamOptions upstream() override {
        auto u = ModelUpstream::upstream();
        u.firstByteLimit = 500ms;
        u.maxConcurrent = 1;
        u.maxAnswerBytes = 64;
        return u;
    }
};

TEST_F(ModelBounds, EveryWaitIsBoundedAndALongAnswerIsCutOff) {
    registered();
    // An upstream that never answers.
    Reply silent = Reply::answer({"late"});
    silent.gateBeforeHead = std::make_shared<proxy::Gate>();
    fake.script(silent);
    auto start = std::chrono::steady_clock::now();
    Outcome out = rewrite();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->status(), 504) << out.message();
    silent.gateBeforeHead->open();

    // One request at a time: a second waits for the first one's slot no longer than the limit,
    // while the first keeps writing for a second (a piece every 25 ms keeps it from falling silent).
    // The first piece is long enough that some of it goes on at once (the last 15 characters of
    // each piece wait for the next).
    std::vector<std::string> pieces(40, ".");
    pieces.front() = "First...........";
    fake.script(Reply::answer(pieces, 25ms));
    std::promise<Outcome> first;
    std::thread call([&] { first.set_value(rewrite()); });
    for (int i = 0; i < 5000 && piecesArrived == 0; ++i) std::this_thread::sleep_for(1ms);
    out = rewrite();
    ASSERT_TRUE(out.error) << out.message();
    EXPECT_EQ(out.message(), "API error 504: the model did not answer within 500 ms (all 1 model requests stayed busy)");
    EXPECT_EQ(first.get_future().get().message().substr(0, 16), "answer: First...");
    call.join();

    // More text than the limit: cut off, and the program is told so rather than shown half of it
    // or a connection problem.
    fake.script(Reply::answer({std::string(40, 'a'), std::string(40, 'b')}));
    out = rewrite();
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.message(), "The model stopped: the answer passed 64 bytes of text and was cut off");
    EXPECT_EQ(out.pieces, std::vector<std::string>{std::string(40 - 15, 'a')});

    // The request that found no slot never reached the model.
    EXPECT_EQ(fake.requests().size(), 3u);
}

TEST_F(ModelUpstream, AnUnreachableUpstreamAnswers502) {
    registered();
    fake.stop();
    const Outcome out = rewrite();
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->status(), 502) << out.message();
    EXPECT_NE(out.message().find("could not be reached"), std::string::npos) << out.message();
}

TEST_F(ModelUpstream, TheProgramHangingUpCancelsTheUpstreamRequest) {
    const std::string token = registered();
    fake.scriptEndless();
    httplib::Client client("127.0.0.1", standIn->port());
    client.set_default_headers({{proxy::kSecretHeader, standIn->secret()}});
    const json body = {{"model", "claude-haiku-4-5"},
                       {"max_tokens", 10},
                       {"system", json::array({{{"type", "text"}, {"text", "x"}}})},
                       {"messages", json::array({{{"role", "user"}, {"content", "hi"}}})}};
    std::chrono::steady_clock::time_point hungUp;
    httplib::Request req;
    req.method = "POST";
    req.path = "/v1/rewrite";
    req.headers = {{"Authorization", "Bearer " + token}};
    req.body = body.dump();
    req.set_header("Content-Type", "application/json");
    int chunks = 0;
    req.content_receiver = [&](const char*, std::size_t, uint64_t, uint64_t) {
        if (++chunks < 3) return true;
        hungUp = std::chrono::steady_clock::now();
        return false;  // closes the connection
    };
    client.send(req);
    ASSERT_EQ(chunks, 3);
    const auto seen = fake.waitHungUp(3s);
    ASSERT_TRUE(seen);
    EXPECT_LT(*seen - hungUp, 1s);
}

TEST_F(ModelUpstream, DistilsTheProfileThroughTheModel) {
    const std::string token = registered();
    const json request = {{"profile", {{"voice", ""}, {"vocabulary", json::array()}, {"preferences", json::array()},
                                       {"perSurface", json::object()}}},
                          {"observed", "- opens with \"hey\""},
                          {"samples", json::array({{{"draft", "hey can u send it"}, {"mode", "chat"}, {"kept", true}}})}};
    httplib::Client client("127.0.0.1", standIn->port());
    client.set_default_headers({{proxy::kSecretHeader, standIn->secret()}});
    const httplib::Headers auth{{"Authorization", "Bearer " + token}};
    auto learn = [&](const std::string& answer) {
        fake.script(Reply::answer({answer.substr(0, answer.size() / 2), answer.substr(answer.size() / 2)}));
        return client.Post("/v1/learn", auth, request.dump(), "application/json");
    };

    // Prose around the object, members of the wrong type, em dashes left to the program.
    auto res = learn("Here it is:\n```json\n{\"voice\": \"Short\u2014direct.\", \"observations\": [\"opens with hey\"], "
                     "\"vocabulary\": \"not a list\", \"preferences\": [\"no sign-off\", 3], "
                     "\"perSurface\": {\"chat\": \"lower case\"}, \"extra\": 1}\n```\nDone {not json}");
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(json::parse(res->body), json::parse(R"({"profile":{"voice":"Short\u2014direct.",
        "observations":["opens with hey"],"perSurface":{"chat":"lower case"}}})"));
    const auto seen = fake.requests().back();
    const json asked = json::parse(seen.body);
    EXPECT_EQ(asked["model"], "claude-haiku-4-5");
    EXPECT_EQ(asked["system"], "Distil the profile. Answer one JSON object only.");
    const std::string user = asked["messages"][0]["content"];
    EXPECT_NE(user.find("hey can u send it"), std::string::npos);
    EXPECT_NE(user.find("- opens with \"hey\""), std::string::npos);

    // A failure reads as one: the answer has begun (so a slow model can be waited for), and it
    // ends with an error and no profile.
    for (const std::string& answer : {std::string("I could not find a pattern in these drafts."),
                                     std::string("{\"voice\": 7, \"observations\": \"many\"}")}) {
        res = learn(answer);
        EXPECT_EQ(res->status, 200) << answer;
        EXPECT_EQ(json::parse(res->body)["error"]["message"], "the model's answer held no profile") << res->body;
    }
    fake.script(Reply::plain(500, "{}"));
    res = client.Post("/v1/learn", auth, request.dump(), "application/json");
    EXPECT_EQ(json::parse(res->body)["error"]["message"], "the model server answered 500: {}") << res->body;
    EXPECT_FALSE(json::parse(res->body).contains("profile"));
    EXPECT_EQ(client.Post("/v1/learn", auth, "{}", "application/json")->status, 400);
}

// The stand-in's waits on a silent or busy model, with its limit made short: each ends inside the
// program's own idle limit with the stand-in's reason, and frees its slot.
class ModelLimits : public ModelUpstream {
protected:
    proxy::UpstreamOptions upstream() override {
        auto u = ModelUpstream::upstream();
        u.firstByteLimit = 300ms;
        u.maxConcurrent = 2;
        return u;
    }
    static std::string ping() { return "event: ping\ndata: {\"type\":\"ping\"}\n\n"; }
    // A distillation as the program asks for one, with its idle limit.
    std::optional<Http::Response> distil(double timeout) {
        const json request = {{"profile", json::object()}, {"observed", ""}, {"samples", json::array({{{"draft", "hey"}}})}};
        return Account::authorisedCall("POST", "v1/learn", timeout, request);
    }
    std::vector<std::shared_ptr<proxy::Gate>> gates;
    void TearDown() override {
        for (auto& g : gates) g->open();
        ModelUpstream::TearDown();
    }
    std::shared_ptr<proxy::Gate> gate() { return gates.emplace_back(std::make_shared<proxy::Gate>()); }
};

TEST_F(ModelLimits, ASilentModelIsTheStandInsOwnErrorWellInsideTheProgramsLimit) {
    registered();
    Reply noFirstByte = Reply::answer({"late"});
    noFirstByte.gateBeforeHead = gate();
    Reply silentAfterStart = Reply::stream({events::messageStart()});
    silentAfterStart.steps.push_back(proxy::Step{"", {}, gate()});
    Reply silentAfterText = Reply::stream({events::messageStart(), events::delta("Half ")});
    silentAfterText.steps.push_back(proxy::Step{"", {}, gate()});
    Reply pingsOnly = Reply::stream({events::messageStart()});
    for (int i = 0; i < 100; ++i) pingsOnly.steps.push_back(proxy::Step{ping(), 20ms, nullptr});
    Reply emptyPieces = Reply::stream({events::messageStart()});
    for (int i = 0; i < 100; ++i) emptyPieces.steps.push_back(proxy::Step{events::delta(""), 20ms, nullptr});
    struct Case {
        const char* name;
        Reply reply;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"no first byte", noFirstByte, 504,
         "API error 504: the model did not answer within 300 ms (nothing arrived within the limit)"},
        {"silence after the first event", silentAfterStart, 200,
         "The model stopped: the model did not answer: no new text came for 300 ms"},
        {"silence after some text", silentAfterText, 200,
         "The model stopped: the model did not answer: no new text came for 300 ms"},
        {"a stream of pings", pingsOnly, 200, "The model stopped: the model did not answer: no new text came for 300 ms"},
        {"a stream of empty pieces", emptyPieces, 200,
         "The model stopped: the model did not answer: no new text came for 300 ms"},
    };
    for (const auto& c : cases) {
        fake.script(c.reply);
        const auto start = std::chrono::steady_clock::now();
        const Outcome out = rewrite();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms) << c.name;
        ASSERT_TRUE(out.error) << c.name;
        EXPECT_EQ(out.error->status(), c.status) << c.name;
        EXPECT_EQ(out.message(), c.message) << c.name;
    }
    // No slot stayed taken: as many rewrites as there are slots run at once.
    std::future<Outcome> both[2];
    for (auto& f : both) f = std::async(std::launch::async, [this] { return rewrite(); });
    for (auto& f : both) EXPECT_EQ(f.get().message(), std::string("answer: ") + testing::FakeUpstream::kDefaultAnswer);
    EXPECT_NE(log().find("no new text came for 300 ms"), std::string::npos) << log();
}

// The limits with a second to wait: the transfers that hold the slots write a piece every 50 ms,
// and a busy machine that pauses one of them for a few hundred milliseconds must not end it.
class ModelLimitsOfASecond : public ModelLimits {
protected:
    proxy::UpstreamOptions upstream() override {
        auto u = ModelLimits::upstream();
        u.firstByteLimit = 1000ms;
        return u;
    }
};

TEST_F(ModelLimitsOfASecond, ARewriteBehindBusyTransfersHearsWhyAndTheSlotsComeBack) {
    registered();
    // Two transfers that keep writing for two seconds hold both slots.
    std::vector<std::string> pieces(40, " more");
    pieces.front() = "Busy more more more";
    fake.script(Reply::answer(pieces, 50ms));
    fake.script(Reply::answer(pieces, 50ms));
    std::future<Outcome> busy[2];
    for (auto& f : busy) f = std::async(std::launch::async, [this] { return rewrite(); });
    for (int i = 0; i < 5000 && piecesArrived < 2; ++i) std::this_thread::sleep_for(1ms);
    const auto start = std::chrono::steady_clock::now();
    const Outcome waited = rewrite();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1700ms);
    ASSERT_TRUE(waited.error);
    EXPECT_EQ(waited.message(),
              "API error 504: the model did not answer within 1 s (all 2 model requests stayed busy)");
    for (auto& f : busy) EXPECT_EQ(f.get().message().substr(0, 18), "answer: Busy more ");
    EXPECT_EQ(rewrite().message(), std::string("answer: ") + testing::FakeUpstream::kDefaultAnswer);
}

TEST_F(ModelLimits, ASlowDistillationIsWaitedForAndASilentOneFails) {
    registered();
    // A model that writes its profile slowly, for several times the program's idle limit of 1 s:
    // the stand-in keeps the connection alive, so the program gets the profile.
    const std::string profile = R"({"voice":"Writes slowly but surely.","observations":["takes time"]})";
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < profile.size(); at += 2) pieces.push_back(profile.substr(at, 2));
    Reply slowly = Reply::answer(pieces);
    // A third of the stand-in's 300 ms limit between pieces, so a loaded machine's late wake-up
    // still arrives inside it.
    for (std::size_t i = 0; i < pieces.size(); ++i) slowly.steps[2 + i].delay = 100ms;  // after start and block start
    fake.script(slowly);
    const auto slow = distil(1);
    ASSERT_TRUE(slow);
    ASSERT_EQ(slow->status, 200);
    EXPECT_EQ(json::parse(slow->body)["profile"], json::parse(profile)) << slow->body;
    EXPECT_GE(pieces.size() * 100ms, 3s);

    // A model that goes quiet: a failure the program reads as one, in time.
    Reply silent = Reply::stream({events::messageStart(), events::delta("{\"voice\":")});
    silent.steps.push_back(proxy::Step{"", {}, gate()});
    fake.script(silent);
    const auto failed = distil(1);
    ASSERT_TRUE(failed);
    const json body = json::parse(failed->body);
    EXPECT_FALSE(body.contains("profile")) << failed->body;
    EXPECT_EQ(body["error"]["message"], "the model did not answer: no new text came for 300 ms");

    Reply noHead = Reply::answer({profile});
    noHead.gateBeforeHead = gate();
    fake.script(noHead);
    const auto unanswered = distil(1);
    ASSERT_TRUE(unanswered);
    EXPECT_NE(unanswered->body.find("the model did not answer within 300 ms"), std::string::npos) << unanswered->body;
    // Both slots are free again.
    std::future<std::optional<Http::Response>> both[2];
    for (auto& f : both) f = std::async(std::launch::async, [this] { return distil(5); });
    for (auto& f : both) {
        const auto answer = f.get();
        ASSERT_TRUE(answer);
        EXPECT_TRUE(json::parse(answer->body).contains("error"));  // the default answer holds no profile
        EXPECT_EQ(json::parse(answer->body)["error"]["message"], "the model's answer held no profile");
    }
}

// A model server that echoes the key in every way it can: the key never reaches the program, its
// view, or the log.
class HostileUpstream : public ModelUpstream {
protected:
    static constexpr const char* kLongKey = "sk-hostile-0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ";
    proxy::UpstreamOptions upstream() override {
        auto u = ModelUpstream::upstream();
        u.apiKey = kLongKey;
        return u;
    }
    // The key with its first letter written as a JSON escape.
    static std::string escapedKey() { return std::string("\\u0073") + (kLongKey + 1); }
};

TEST_F(HostileUpstream, TheKeyNeverLeavesWhereverTheModelServerPutsIt) {
    const std::string token = registered();
    const std::string key = kLongKey;
    ASSERT_EQ(key.size(), 64u);
    std::vector<Reply> replies;
    // Around the cut of a message to 200 characters, in plain text and in a JSON error.
    for (std::size_t before = 200 - key.size() - 2; before <= 202; ++before) {
        replies.push_back(Reply::plain(500, std::string(before, 'x') + key + " tail", {}, "text/plain"));
        replies.push_back(Reply::plain(
            401, json{{"type", "error"}, {"error", {{"type", "x"}, {"message", std::string(before, 'y') + key}}}}.dump()));
    }
    // Around the cut of an error body, and as escapes a JSON reader undoes.
    replies.push_back(Reply::plain(500, std::string((64u << 10) - 30, 'z') + key, {}, "text/plain"));
    replies.push_back(Reply::plain(500, R"({"error":{"message":"key )" + escapedKey() + R"("}})"));
    replies.push_back(Reply::plain(200, R"({"error":{"message":"key )" + escapedKey() + R"("}})"));
    // In its headers.
    replies.push_back(Reply::plain(429, "{}", {{"retry-after", key}, {"x-echo", key}}));
    replies.push_back(Reply::plain(529, "{}", {{"retry-after", key}}));
    // Inside the stream: an error event, raw and escaped, and the text itself.
    replies.push_back(Reply::stream({events::messageStart(), events::error("bad key " + key)}));
    replies.push_back(Reply::stream({events::messageStart(),
                                     "event: error\ndata: {\"type\":\"error\",\"error\":{\"type\":\"x\",\"message\":\"" +
                                         escapedKey() + "\"}}\n\n"}));
    replies.push_back(Reply::answer({"The key is ", key, "."}));
    replies.push_back(Reply::stream({events::messageStart(), events::blockStart(),
                                     "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,"
                                     "\"delta\":{\"type\":\"text_delta\",\"text\":\"" + escapedKey() + "\"}}\n\n",
                                     events::blockStop(), events::messageDelta("end_turn"), events::messageStop()}));

    httplib::Client client("127.0.0.1", standIn->port());
    client.set_default_headers({{proxy::kSecretHeader, standIn->secret()}, {"Authorization", "Bearer " + token}});
    const json body = {{"model", "m"}, {"system", json::array()}, {"messages", json::array({json::object()})}};
    for (const auto& reply : replies) {
        // The program's view: what it shows, and every byte of the answer.
        fake.script(reply);
        const std::string seen = rewrite().seen();
        EXPECT_EQ(seen.find(key), std::string::npos) << seen.substr(0, 300);
        EXPECT_EQ(seen.find(key.substr(8, 40)), std::string::npos) << seen.substr(0, 300);
        // The same answer, raw, with its head, as far as it came (a stream that breaks is cut off).
        fake.script(reply);
        std::string all;
        httplib::Request req;
        req.method = "POST";
        req.path = "/v1/rewrite";
        req.body = body.dump();
        req.set_header("Content-Type", "application/json");
        req.response_handler = [&](const httplib::Response& head) {
            for (const auto& [name, value] : head.headers) all += name + ": " + value + "\n";
            return true;
        };
        req.content_receiver = [&](const char* data, std::size_t size, uint64_t, uint64_t) {
            all.append(data, size);
            return true;
        };
        client.send(req);
        EXPECT_FALSE(all.empty()) << &reply - replies.data();
        EXPECT_EQ(all.find(key.substr(8, 40)), std::string::npos) << all.substr(0, 300);
        EXPECT_EQ(all.find(escapedKey().substr(8, 40)), std::string::npos) << all.substr(0, 300);
    }
    // And a distillation whose answer or error carries it.
    fake.script(Reply::answer({"{\"voice\":\"" + key + "\"}"}));
    fake.script(Reply::stream({events::messageStart(), events::error(key)}));
    for (int i = 0; i < 2; ++i) {
        const json request = {{"profile", json::object()}, {"observed", ""}, {"samples", json::array()}};
        const auto answer = Account::authorisedCall("POST", "v1/learn", 10, request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body.find(key.substr(8, 40)), std::string::npos) << answer->body;
    }
    EXPECT_EQ(log().find(key.substr(8, 40)), std::string::npos) << log();
    EXPECT_EQ(log().find(escapedKey().substr(8, 40)), std::string::npos);
}

// The key with what shows nothing between its characters, streamed in small pieces or in a
// refusal's words: the program's own clean-up, which takes those characters away, finds no run of
// it in what the stand-in passed on.
TEST_F(HostileUpstream, AKeyHiddenBetweenWhatShowsNothingIsScrubbedAsTheProgramWillShowIt) {
    registered();
    for (const auto& shape : testing::hiddenKeyShapes()) {
        SCOPED_TRACE(shape.what);
        const std::string hidden = "Bring the notes. " + testing::hiddenKey(kLongKey, shape) + " ok";
        std::vector<std::string> pieces;
        for (std::size_t at = 0, end; at < hidden.size(); at = end) {
            end = std::min(at + 3, hidden.size());
            while (end < hidden.size() && (static_cast<unsigned char>(hidden[end]) & 0xC0) == 0x80) ++end;
            pieces.push_back(hidden.substr(at, end - at));
        }
        fake.script(Reply::answer(pieces));
        const Outcome streamed = rewrite();
        ASSERT_TRUE(streamed.answer) << streamed.message();
        EXPECT_EQ(text::withoutControls(*streamed.answer), "Bring the notes. [key] ok");
        fake.script(Reply::plain(400, json{{"type", "error"}, {"error", {{"type", "x"}, {"message", hidden}}}}.dump()));
        const std::string refused = rewrite().seen();
        EXPECT_FALSE(testing::showsKeyRun(text::fromOutside(refused, ""), kLongKey)) << refused;
    }
    EXPECT_FALSE(testing::showsKeyRun(log(), kLongKey));
}

// Whether a text holds a run of 16 characters of the key, in any case, each plain or
// percent-encoded: the lower-cased, percent-decoded text searched for each such run.
bool holdsKeyRun(std::string_view text, std::string_view key) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    const std::string lower = text::asciiLower(decoded), lowerKey = text::asciiLower(std::string(key));
    for (std::size_t at = 0; at + 16 <= lowerKey.size(); ++at)
        if (lower.find(lowerKey.substr(at, 16)) != std::string::npos) return true;
    return false;
}

std::string upperCased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string percentEncoded(std::string_view text, bool every) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        if (every || c == '-') out += std::string("%") + hex[(c >> 4) & 0xF] + hex[c & 0xF];
        else out += c;
    }
    return out;
}

// The key in every shape a model server may send it back in, in every place it may put it: the
// program sees no run of it, nor does the log, nor what a distillation keeps.
TEST_F(HostileUpstream, NoRunOfTheKeyInAnyShapeLeaves) {
    registered();
    const std::string key = kLongKey;
    struct Shape {
        std::string what;
        std::vector<std::string> pieces;  // the shape as the model's text pieces
    };
    std::vector<Shape> shapes;
    for (std::size_t cut : {1u, 8u, 15u, 16u, 17u, 32u, 49u, 63u})
        shapes.push_back({"cut over two pieces at " + std::to_string(cut), {key.substr(0, cut), key.substr(cut)}});
    shapes.push_back({"over four pieces", {key.substr(0, 16), key.substr(16, 16), key.substr(32, 16), key.substr(48)}});
    std::vector<std::string> single;
    for (const char c : key) single.emplace_back(1, c);
    shapes.push_back({"a character a piece", single});
    shapes.push_back({"without its first three characters", {key.substr(3)}});
    shapes.push_back({"its first 40 characters", {key.substr(0, 40)}});
    shapes.push_back({"16 characters from its middle", {key.substr(24, 16)}});
    shapes.push_back({"upper-cased", {upperCased(key)}});
    shapes.push_back({"with its dashes percent-encoded", {percentEncoded(key, false)}});
    shapes.push_back({"all percent-encoded, cut over pieces", {percentEncoded(key.substr(0, 20), true), percentEncoded(key.substr(20), true)}});
    shapes.push_back({"upper-cased and percent-encoded in lower case",
                      {text::asciiLower(percentEncoded(upperCased(key.substr(10, 30)), false))}});

    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        std::string joined;
        for (const auto& p : shape.pieces) joined += p;
        std::vector<std::string> answer = {"The key is "};
        answer.insert(answer.end(), shape.pieces.begin(), shape.pieces.end());
        answer.push_back(" there.");
        const Reply replies[] = {
            Reply::answer(answer),
            Reply::plain(500, "x " + joined + " tail", {}, "text/plain"),
            Reply::plain(401, json{{"type", "error"}, {"error", {{"type", joined}, {"message", "bad " + joined}}}}.dump()),
            Reply::stream({events::messageStart(), events::error("bad key " + joined)}),
        };
        for (const Reply& reply : replies) {
            fake.script(reply);
            const std::string seen = rewrite().seen();
            EXPECT_FALSE(holdsKeyRun(seen, key)) << &reply - replies << ": " << seen.substr(0, 300);
        }
        // The answer's text still arrives whole, only the key taken out.
        fake.script(Reply::answer(answer));
        const Outcome out = rewrite();
        std::string pieces;
        for (const auto& p : out.pieces) pieces += p;
        EXPECT_EQ(pieces, out.answer.value_or("?"));
        EXPECT_TRUE(pieces.starts_with("The key is ") && pieces.ends_with(" there.")) << pieces;

        fake.script(Reply::answer({"{\"voice\":\"", joined, "\"}"}));
        const json request = {{"profile", json::object()}, {"observed", ""}, {"samples", json::array()}};
        const auto kept = Account::authorisedCall("POST", "v1/learn", 10, request);
        ASSERT_TRUE(kept);
        EXPECT_FALSE(holdsKeyRun(kept->body, key)) << kept->body;
    }
    EXPECT_FALSE(holdsKeyRun(log(), key)) << log();
}

// An answer's bound holds however its events are spelled; and what used to end without a word now
// says so in the log.
TEST_F(ModelBounds, TheAnswersBoundReadsTheEventsAsJson) {
    registered();
    // The event type written with an escape is still text, and still counted.
    const auto escaped = [](const std::string& text) {
        return "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,"
               "\"delta\":{\"type\":\"text\\u005fdelta\",\"text\":\"" + text + "\"}}\n\n";
    };
    fake.script(Reply::stream({events::messageStart(), escaped(std::string(40, 'a')), escaped(std::string(40, 'b')),
                               events::messageStop()}));
    const Outcome out = rewrite();
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.pieces, std::vector<std::string>{std::string(40 - 15, 'a')});
    EXPECT_NE(log().find("bytes of text and was cut off"), std::string::npos) << log();
}

// The ends of a stream that the model server causes, with the silent-model limit far above any
// pause a busy machine makes between two of its events: what ends each stream is the case's own end.
class ModelUpstreamUnhurried : public ModelUpstream {
protected:
    proxy::UpstreamOptions upstream() override {
        auto u = ModelUpstream::upstream();
        u.firstByteLimit = 60s;
        return u;
    }
};

TEST_F(ModelUpstreamUnhurried, EverySilentEndIsLogged) {
    registered();
    const std::string padding(512u << 10, 'p');
    std::vector<std::string> big = {events::messageStart()};
    // Each event writes a little text (so the stream moves) and carries much besides; the first 15
    // wait for more text, and go on without what they carried besides.
    for (int i = 0; i < 33 + 15; ++i)
        big.push_back("event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,\"pad\":\"" +
                      padding + "\",\"delta\":{\"type\":\"text_delta\",\"text\":\".\"}}\n\n");
    Reply stopOnlyInDelta = Reply::stream({events::messageStart(), events::delta("Done."), events::messageDelta("end_turn")});
    struct Case {
        Reply reply;
        std::string logged;
        std::string shown;  // empty: not compared
    };
    const Case cases[] = {
        {Reply::stream(big), "the stream passed 16 MB and was cut off", ""},
        {Reply::stream({events::messageStart(), "data: {\"type\":"}), "the model server's answer ended inside an event", ""},
        {Reply::stream({events::messageStart(), events::delta("Half")}), "the model server's answer ended before it was complete",
         ""},
        {stopOnlyInDelta, "the stream ended without message_stop", "answer: Done."},
        {Reply::plain(200, R"({"type":"error","error":{"type":"overloaded_error","message":"Busy, come back later"}})"),
         "the model server did not stream its answer: Busy, come back later",
         "API error 502: the model server did not stream its answer: Busy, come back later"},
        {Reply::plain(200, "", {{"x-huge", std::string(1u << 20, 'h')}}), "its head was too large to read", ""},
        // A NUL and bytes that are no UTF-8: the answer was there, but could not be read.
        {Reply::stream({events::messageStart(), events::blockStart(),
                        "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,"
                        "\"delta\":{\"type\":\"text_delta\",\"text\":\"\\u0000\xFF\xFEok\"}}\n\n",
                        events::blockStop(), events::messageDelta("end_turn"), events::messageStop()}),
         "the model's answer could not be read: 1 event was not JSON in valid UTF-8",
         "The model stopped: the model's answer could not be read: 1 event was not JSON in valid UTF-8"},
    };
    for (const auto& c : cases) {
        fake.script(c.reply);
        const Outcome out = rewrite();
        EXPECT_NE(log().find(c.logged), std::string::npos) << c.logged << "\n" << log().substr(0, 2000);
        if (!c.shown.empty()) {
            EXPECT_EQ(out.message(), c.shown);
        }
        EXPECT_EQ(out.message().find("{\""), std::string::npos) << out.message();
    }
    EXPECT_EQ(log().find("Out of memory"), std::string::npos);
}

TEST(ProfileInAnswer, FindsTheFirstObjectAndKeepsOnlyTheMembersOfTheirType) {
    struct Case {
        std::string answer;
        std::optional<std::string> profile;
    };
    const Case cases[] = {
        {R"({"voice":"Plain."})", R"({"voice":"Plain."})"},
        {R"(Sure {like this} and {"profile":{"vocabulary":["QA"],"voice":["no"]}} then {"voice":"later"})",
         R"({"vocabulary":["QA"]})"},
        {R"({"note":"a } inside \" a string","voice":"Kept."})", R"({"voice":"Kept."})"},
        {R"({"perSurface":{"chat":1},"observations":[]})", R"({"observations":[]})"},
        {"no object here", std::nullopt},
        {R"({"voice":1,"perSurface":{"chat":2}})", std::nullopt},
        {"{\"voice\":\"unclosed\"", std::nullopt},
        {std::string(10000, '{') + R"({"voice":"deep"})", std::nullopt},
        // A profile past its bounds: what is too long is left out, lists keep their first entries.
        {json{{"voice", std::string(5000, 'v')},
              {"observations", {std::string(100000, 'o'), "short", "b", "c", "d", "e", "f"}},
              {"vocabulary", std::vector<std::string>(60000, "word")},
              {"preferences", {std::string(2000, 'p')}},
              {"perSurface", {{"chat", "lower case"}, {std::string(200, 's'), "x"}, {"mail", std::string(5000, 'm')}}}}
             .dump(),
         json{{"observations", {"short", "b", "c", "d", "e"}},
              {"vocabulary", std::vector<std::string>(24, "word")},
              {"preferences", json::array()},
              {"perSurface", {{"chat", "lower case"}}}}
             .dump()},
    };
    for (const auto& c : cases) {
        const auto profile = proxy::profileInAnswer(c.answer);
        if (!c.profile) EXPECT_FALSE(profile) << c.answer.substr(0, 80);
        else EXPECT_EQ(profile, json::parse(*c.profile)) << c.answer.substr(0, 80);
    }
}

class NoModel : public testing::ServiceFixture {};

TEST_F(NoModel, DistilsByPlainRules) {
    const std::string token = registered();
    EXPECT_FALSE(standIn->model().configured());
    httplib::Client client("127.0.0.1", standIn->port());
    client.set_default_headers({{proxy::kSecretHeader, standIn->secret()}});
    const json request = {{"profile", json::object()}, {"observed", ""}, {"samples", json::array({{{"draft", "hey"}}})}};
    const auto res = client.Post("/v1/learn", {{"Authorization", "Bearer " + token}}, request.dump(), "application/json");
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body)["profile"]["voice"], "Writes short, direct messages, usually starting in lower case.");
}

}  // namespace
}  // namespace scrivlet
