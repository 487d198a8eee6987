// The stand-in running a model: the program's own client, pointed at the stand-in, against a fake
// Messages-API server on 127.0.0.1 (never the network).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <future>
#include <thread>

#include "FakeUpstream.h"
#include "LearnEndpoint.h"
#include "ServiceFixture.h"
#include "core/session/ClaudeClient.h"
#include "core/session/Rewriter.h"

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
        if (future.wait_for(20s) != std::future_status::ready) {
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
    Reply reply = Reply::answer({"See you ", "tomorrow."});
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
    EXPECT_EQ(out.message(), "answer: See you tomorrow.");
    EXPECT_EQ(out.pieces, (std::vector<std::string>{"See you ", "tomorrow."}));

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
    struct Case {
        Reply reply;
        ClientError::Kind kind;
        int status;        // of an httpError
        std::string body;  // the error body it carries, as JSON (empty: not compared)
        bool retryable;
    };
    const Case cases[] = {
        {Reply::plain(429, overloaded, {{"retry-after", "2"}}), ClientError::Kind::rateLimited, 0, "", true},
        {Reply::plain(529, overloaded, {{"retry-after", "5"}}), ClientError::Kind::httpError, 529, overloaded, true},
        {Reply::plain(500, "upstream broke", {}, "text/plain"), ClientError::Kind::httpError, 500,
         R"({"type":"error","error":{"type":"api_error","message":"the model server answered 500: upstream broke"}})",
         true},
        // Not the program's own 401, which would ask the person to sign in again.
        {Reply::plain(401, badKey), ClientError::Kind::httpError, 502,
         R"({"type":"error","error":{"type":"authentication_error",
             "message":"the proxy's model key was refused by the model server: invalid x-api-key"}})",
         true},
        // Not the program's 503, which says the operator's budget is spent.
        {Reply::plain(503, overloaded), ClientError::Kind::httpError, 502, "", true},
        {Reply::plain(400, R"({"type":"error","error":{"type":"invalid_request_error","message":"bad"}})"),
         ClientError::Kind::httpError, 400, R"({"type":"error","error":{"type":"invalid_request_error","message":"bad"}})",
         false},
        {Reply::stream({events::messageStart(), events::delta("Half "), events::error("Overloaded")}),
         ClientError::Kind::httpError, 200, "", false},
        {cut, ClientError::Kind::transport, 0, "", true},
        // A clean end without the model's stop is still no whole answer.
        {Reply::stream({events::messageStart(), events::delta("Half an ")}), ClientError::Kind::transport, 0, "", true},
    };
    for (const auto& c : cases) {
        fake.script(c.reply);
        const Outcome out = rewrite();
        ASSERT_TRUE(out.error) << out.message();
        EXPECT_EQ(out.error->kind(), c.kind) << out.message();
        if (c.status) { EXPECT_EQ(out.error->status(), c.status) << out.message(); }
        if (!c.body.empty()) { EXPECT_EQ(json::parse(out.error->body()), json::parse(c.body)) << out.message(); }
        EXPECT_EQ(Rewriter::isRetryable(*out.error), c.retryable) << out.message();
        if (c.kind == ClientError::Kind::rateLimited) { EXPECT_EQ(out.message(), "Rate limited. Try again in 2s."); }
        if (c.status == 200) { EXPECT_EQ(out.message(), "API error 200: Overloaded"); }
    }
    // The wait the model asked for reaches the program with its 529 too.
    fake.script(Reply::plain(529, overloaded, {{"retry-after", "5"}}));
    httplib::Client client("127.0.0.1", standIn->port());
    const json body = {{"model", "m"}, {"system", json::array()}, {"messages", json::array({json::object()})}};
    const auto res = client.Post("/v1/rewrite", {{"Authorization", "Bearer " + registered()}}, body.dump(),
                                 "application/json");
    EXPECT_EQ(res->status, 529);
    EXPECT_EQ(res->get_header_value("retry-after"), "5");
    EXPECT_EQ(log().find(kKey), std::string::npos);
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
    // while the first keeps streaming for a second (a ping every 25 ms keeps it from falling silent).
    Reply held = Reply::answer({"First."});
    for (int i = 0; i < 40; ++i)
        held.steps.insert(held.steps.begin() + 3, proxy::Step{"event: ping\ndata: {\"type\":\"ping\"}\n\n", 25ms, nullptr});
    fake.script(held);
    std::promise<Outcome> first;
    std::thread call([&] { first.set_value(rewrite()); });
    for (int i = 0; i < 5000 && piecesArrived == 0; ++i) std::this_thread::sleep_for(1ms);
    out = rewrite();
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->status(), 504) << out.message();
    EXPECT_NE(out.message().find("model requests stayed busy"), std::string::npos) << out.message();
    EXPECT_EQ(first.get_future().get().message(), "answer: First.");
    call.join();

    // More text than the limit: cut off, so it reads as a broken stream.
    fake.script(Reply::answer({std::string(40, 'a'), std::string(40, 'b')}));
    out = rewrite();
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->kind(), ClientError::Kind::transport);
    EXPECT_EQ(out.pieces, std::vector<std::string>{std::string(40, 'a')});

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

    for (const std::string& answer : {std::string("I could not find a pattern in these drafts."),
                                     std::string("{\"voice\": 7, \"observations\": \"many\"}")}) {
        res = learn(answer);
        EXPECT_EQ(res->status, 502) << answer;
        EXPECT_EQ(res->body.find("\"profile\""), std::string::npos) << res->body;
    }
    fake.script(Reply::plain(500, "{}"));
    EXPECT_EQ(client.Post("/v1/learn", auth, request.dump(), "application/json")->status, 500);
    EXPECT_EQ(client.Post("/v1/learn", auth, "{}", "application/json")->status, 400);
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
    const json request = {{"profile", json::object()}, {"observed", ""}, {"samples", json::array({{{"draft", "hey"}}})}};
    const auto res = client.Post("/v1/learn", {{"Authorization", "Bearer " + token}}, request.dump(), "application/json");
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body)["profile"]["voice"], "Writes short, direct messages, usually starting in lower case.");
}

}  // namespace
}  // namespace scrivlet
