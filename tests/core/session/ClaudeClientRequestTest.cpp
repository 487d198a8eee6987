// The request the service client builds: address, headers and body, without sending it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/account/ServiceOrigin.h"
#include "core/session/ClaudeClient.h"
#include "support/TempDir.h"

namespace scrivlet {
namespace {

using nlohmann::json;

class ClaudeClientRequest : public ::testing::Test {
protected:
    void SetUp() override { Account::resetOriginForTesting(); }
    void TearDown() override { Account::resetOriginForTesting(); }

    static Http::Request build(const ClaudeClient::Config& config, const ClaudeClient::Rewrite& r,
                               std::optional<std::string> token = "tok_test") {
        ClaudeClient c(config, ClaudeClient::Backend::hosted([token] { return token; }));
        return c.buildRequest(r);
    }
    static Http::Request build(const ClaudeClient::Rewrite& r) { return build(config("claude-haiku-4-5"), r); }

    static ClaudeClient::Config config(std::string model, bool fast = false) {
        ClaudeClient::Config c;
        c.model = std::move(model);
        c.fastMode = fast;
        return c;
    }
    static ClaudeClient::Rewrite plain() {
        ClaudeClient::Rewrite r;
        r.systemPrefix = "\u27E6invariants\u27E7\n\n\u27E6standards\u27E7\n\n\u27E6examples\u27E7";
        r.systemTail = "\u27E6chat\u27E7";
        r.user = "<draft>\nsee you tmrw\n</draft>";
        return r;
    }
    static json body(const Http::Request& r) { return json::parse(*r.body); }
    static std::optional<std::string> header(const Http::Request& r, std::string_view name) {
        return Http::headerValue(r.headers, name);
    }

    testing::ScopedEnv env{"SCRIVLET_PROXY_ORIGIN", "http://127.0.0.1:8787/svc"};
};

TEST_F(ClaudeClientRequest, FollowsTheModelAndFastMode) {
    struct Case {
        std::string model;
        bool fast;
        std::optional<std::string> beta;
        bool effort;
        bool fallbacks;
    };
    const Case cases[] = {
        {"claude-haiku-4-5", false, std::nullopt, false, false},
        {"claude-sonnet-4-5-20250929", false, std::nullopt, false, false},
        {"claude-sonnet-5", false, std::nullopt, true, false},
        {"claude-opus-5", true, "server-side-fallback-2026-07-01,fast-mode-2026-02-01", true, true},
        {"claude-opus-4-8", false, "server-side-fallback-2026-07-01", true, true},
        {"claude-mythos-1", false, "server-side-fallback-2026-07-01", true, true},
        {"claude-sonnet-5", true, "fast-mode-2026-02-01", true, false},
        {"Claude-opus-5", false, std::nullopt, true, false},  // the prefixes are case-sensitive
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const auto request = build(config(c.model, c.fast), plain());
        const json b = body(request);
        EXPECT_EQ(header(request, "anthropic-beta"), c.beta);
        EXPECT_EQ(b.contains("output_config"), c.effort);
        if (c.effort) {
            EXPECT_EQ(b["output_config"], json({{"effort", "low"}}));
        }
        EXPECT_EQ(b.contains("fallbacks"), c.fallbacks);
        EXPECT_EQ(b.contains("speed"), c.fast);
        EXPECT_EQ(b["model"], c.model);
        EXPECT_EQ(b["max_tokens"], 4096);
        EXPECT_EQ(b["stream"], true);
    }
}

TEST_F(ClaudeClientRequest, PercentEncodesTheAppName) {
    struct Case {
        std::optional<std::string> app;
        std::optional<std::string> header;
    };
    const Case cases[] = {
        {"Apple Mail", "Apple%20Mail"},
        {"Caf\u00E9 \u6771\u4EAC", "Caf\u00E9%20\u6771\u4EAC"},
        {"Slack-Beta (2)", "Slack%2DBeta%20%282%29"},
        {"\u2014", "%E2%80%94"},
        {"line\r\nX-Evil: 1", "line%0D%0AX%2DEvil%3A%201"},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = plain();
        r.app = c.app;
        EXPECT_EQ(header(build(r), "x-scrivlet-app"), c.header) << c.app.value_or("(none)");
    }
}

TEST_F(ClaudeClientRequest, CutsThePersonalBlockAtWholeCharacters) {
    const std::string emoji = "\U0001F600";  // two UTF-16 code units
    struct Case {
        std::optional<std::string> personal;
        std::optional<std::string> sent;  // none: no third block
    };
    const Case cases[] = {
        {std::string(4000, 'a'), std::string(4000, 'a')},
        {std::string(4001, 'a'), std::string(4000, 'a')},
        {std::string(3999, 'a') + emoji, std::string(3999, 'a')},
        {std::string(3998, 'a') + emoji + "b", std::string(3998, 'a') + emoji},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = plain();
        r.systemPersonal = c.personal;
        const json system = body(build(r))["system"];
        if (!c.sent) {
            EXPECT_EQ(system.size(), 2u);
            continue;
        }
        ASSERT_EQ(system.size(), 3u);
        EXPECT_EQ(system[2], json({{"type", "text"}, {"text", *c.sent}}));
    }
}

TEST_F(ClaudeClientRequest, PutsTheImageBeforeTheTextAndNeverSendsTheTeamBlock) {
    auto r = plain();
    const json without = body(build(r));
    ASSERT_EQ(without["messages"][0]["content"].size(), 1u);

    r.image = ImageCapture{"iVBORw0KGgo=", "image/png"};
    r.teamBlock = "TEAM RULES";
    const json with = body(build(r));
    const json content = with["messages"][0]["content"];
    ASSERT_EQ(content.size(), 2u);
    EXPECT_EQ(content[0]["type"], "image");
    EXPECT_EQ(content[1], json({{"type", "text"}, {"text", r.user}}));
    EXPECT_EQ(with.dump().find("TEAM RULES"), std::string::npos);
}

TEST_F(ClaudeClientRequest, NeedsAToken) {
    for (std::optional<std::string> token : {std::optional<std::string>(), std::optional<std::string>("")}) {
        try {
            build(config("claude-haiku-4-5"), plain(), token);
            ADD_FAILURE() << "built a request without a token";
        } catch (const ClientError& e) {
            EXPECT_EQ(e.kind(), ClientError::Kind::notRegistered);
        }
    }
}

// The whole request for a sample rewrite, compared with a golden file so that any change in
// what goes to the service is seen. SCRIVLET_UPDATE_GOLDEN=1 rewrites the file.
TEST_F(ClaudeClientRequest, MatchesTheGoldenRequest) {
    auto r = plain();
    r.systemPersonal = "\u27E6memory-header\u27E7\nPrefers short sentences.";
    r.teamBlock = "ignored";
    r.image = ImageCapture{"iVBORw0KGgo=", "image/png"};
    r.surface = "textChat";
    r.app = "Caf\u00E9 Chat \u2013 Beta";
    r.practice = true;
    r.requestID = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    const auto request = build(config("claude-opus-5", true), r, "tok_golden");

    std::ostringstream text;
    text << request.method << " " << request.url << "\n";
    for (const auto& h : request.headers) text << h.name << ": " << h.value << "\n";
    text << "\n" << json::parse(*request.body).dump(2) << "\n";

    const auto path = std::filesystem::path(__FILE__).parent_path() / "golden" / "rewrite-request.txt";
    if (std::getenv("SCRIVLET_UPDATE_GOLDEN")) std::ofstream(path) << text.str();
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text.str(), golden.str());
}

}  // namespace
}  // namespace scrivlet
