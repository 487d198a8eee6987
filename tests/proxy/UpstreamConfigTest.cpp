// How scrivlet-proxy chooses its model at start, and what the program itself prints: the echo
// line without a model, a refusal for a key file others may read, and never the key.
#include "UpstreamConfig.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "FakeUpstream.h"
#include "ProxyProgram.h"
#include "support/TempDir.h"

extern char** environ;

namespace scrivlet::proxy {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kKey = "sk-ant-test-KEY-0123456789";

std::string keyFile(const testing::TempDir& dir, const std::string& text, mode_t mode) {
    const auto path = (dir / ("key-" + std::to_string(mode))).string();
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
}

TEST(KeyFile, TakesTheFirstLineOfAFileOnlyItsOwnerMayReadOrWrite) {
    testing::TempDir dir;
    EXPECT_EQ(readKeyFile(keyFile(dir, "  sk-one \nsecond line\n", 0600)).key, "sk-one");
    EXPECT_EQ(readKeyFile(keyFile(dir, "sk-two", 0400)).key, "sk-two");
    struct Case {
        std::string text;
        mode_t mode;
        std::string error;
    };
    const Case refused[] = {
        {"sk-three\n", 0644, "is open to group or others (mode 0644): chmod 600 it"},
        {"sk-three\n", 0640, "(mode 0640)"},
        {"sk-three\n", 0602, "(mode 0602)"},
        {"\n", 0600, "holds no key on its first line"},
        {"sk with spaces\n", 0600, "holds no key on its first line"},
    };
    for (const auto& c : refused) {
        const auto read = readKeyFile(keyFile(dir, c.text, c.mode));
        EXPECT_EQ(read.key, "") << c.error;
        EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
        EXPECT_EQ(read.error.find("sk-three"), std::string::npos) << read.error;
    }
    EXPECT_NE(readKeyFile((dir / "absent").string()).error.find("cannot be read"), std::string::npos);
    // A pipe at the path is refused at once, not waited on for a writer that never comes.
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto read = std::async(std::launch::async, [&] { return readKeyFile(fifo); });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_NE(read.get().error.find("is not a regular file"), std::string::npos);
}

UpstreamFlags upstreamFlag(std::string origin) {
    UpstreamFlags f;
    f.upstream = std::move(origin);
    return f;
}
UpstreamFlags keyFileFlag(std::string path) {
    UpstreamFlags f;
    f.keyFile = std::move(path);
    return f;
}
UpstreamFlags mapFlag(std::string map) {
    UpstreamFlags f;
    f.modelMaps = {std::move(map)};
    return f;
}
UpstreamFlags connectFlag(std::string seconds) {
    UpstreamFlags f;
    f.connectSeconds = std::move(seconds);
    return f;
}

TEST(ChooseUpstream, FlagsWinOverTheEnvironmentAndTheKeyNeverTravelsInClear) {
    testing::TempDir dir;
    const std::string file = keyFile(dir, "sk-from-file\n", 0600);
    struct Case {
        UpstreamFlags flags;
        std::map<std::string, std::string> environment;
        std::string origin;  // empty: no model
        std::string key;
        std::string error;   // a part of it
    };
    const Case cases[] = {
        {{}, {}, "", "", ""},
        {{}, {{kKeyVariable, "sk-env"}}, "https://api.anthropic.com", "sk-env", ""},
        {{}, {{kUpstreamVariable, "http://127.0.0.1:8080/"}}, "http://127.0.0.1:8080", "", ""},
        {upstreamFlag("http://localhost:9"), {{kUpstreamVariable, "http://127.0.0.1:8080"}}, "http://localhost:9", "", ""},
        {keyFileFlag(file), {{kKeyVariable, "sk-env"}}, "https://api.anthropic.com", "sk-from-file", ""},
        // A model server elsewhere on the network: fine without a key, refused with one over http.
        {upstreamFlag("http://models.lan:8080"), {}, "http://models.lan:8080", "", ""},
        {upstreamFlag("http://models.lan:8080"), {{kKeyVariable, "sk-env"}}, "", "", "in clear text"},
        {upstreamFlag("https://models.lan"), {{kKeyVariable, "sk-env"}}, "https://models.lan", "sk-env", ""},
        {upstreamFlag("ftp://models.lan"), {}, "", "", "not an http or https origin"},
        {upstreamFlag("http://127.0.0.1:1?x=1"), {}, "", "", "not an http or https origin"},
        {{}, {{kKeyVariable, "sk env"}}, "", "", "holds characters a key does not have"},
        {mapFlag("claude-haiku-4-5"), {}, "", "", "--model-map takes FROM=TO"},
        {connectFlag("0"), {}, "", "", "--connect-timeout takes seconds"},
    };
    for (const auto& c : cases) {
        const auto choice = chooseUpstream(c.flags, [&](const char* name) -> std::optional<std::string> {
            const auto it = c.environment.find(name);
            return it == c.environment.end() ? std::nullopt : std::optional(it->second);
        });
        EXPECT_EQ(choice.options.origin, c.origin) << c.origin << c.error;
        EXPECT_EQ(choice.options.apiKey, c.key) << c.origin << c.error;
        if (c.error.empty()) {
            EXPECT_EQ(choice.error, "");
        } else {
            EXPECT_NE(choice.error.find(c.error), std::string::npos) << choice.error;
        }
        EXPECT_EQ(choice.error.find("sk-env"), std::string::npos) << choice.error;
        EXPECT_EQ(modelLine(choice).find("sk-"), std::string::npos) << modelLine(choice);
    }

    UpstreamFlags flags;
    flags.upstream = "http://127.0.0.1:1";
    flags.modelMaps = {"claude-haiku-4-5=llama3:8b", "claude-sonnet-5=qwen"};
    // Past 25 s the program's own idle limit would end the wait first, as a connection problem.
    for (const char* tooLong : {"25.5", "30", "3600"}) {
        UpstreamFlags f;
        f.firstByteSeconds = tooLong;
        EXPECT_EQ(chooseUpstream(f, [](const char*) { return std::nullopt; }).error,
                  "--first-byte-timeout takes seconds, more than 0 and at most 25")
            << tooLong;
    }
    flags.firstByteSeconds = "2.5";
    const auto choice = chooseUpstream(flags, [](const char*) { return std::nullopt; });
    EXPECT_EQ(choice.options.mapped("claude-haiku-4-5"), "llama3:8b");
    EXPECT_EQ(choice.options.mapped("claude-opus-5"), "claude-opus-5");
    EXPECT_EQ(choice.options.firstByteLimit, 2500ms);
    EXPECT_EQ(choice.options.connectLimit, 10s);
}

TEST(ProxyProgramStart, WithoutAModelItSaysOnceThatRewritesEchoTheDraft) {
    testing::TempDir dir;
    ProxyProgram proxy(dir, {"--port", "0"}, {});
    ASSERT_TRUE(proxy.origin().starts_with("http://127.0.0.1:"));
    for (int i = 0; i < 500 && proxy.err().find("no model") == std::string::npos; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(proxy.stop(), 0);
    const std::string err = proxy.err();
    const std::string line = "scrivlet-proxy: no model is configured, so rewrites echo the draft back unchanged";
    ASSERT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line), err.rfind(line)) << err;
    EXPECT_NE(err.find("export ANTHROPIC_API_KEY"), std::string::npos) << err;
}

TEST(ProxyProgramStart, RefusesAKeyFileOthersMayReadAndAKeyOnTheCommandLine) {
    testing::TempDir dir;
    const std::string file = keyFile(dir, std::string(kKey) + "\n", 0644);
    {
        ProxyProgram proxy(dir, {"--port", "0", "--api-key-file", file}, {});
        EXPECT_EQ(proxy.stop(5000ms), 2);
        EXPECT_EQ(proxy.out(), "");
        EXPECT_EQ(proxy.err(), "scrivlet-proxy: the key file " + file +
                                   " is open to group or others (mode 0644): chmod 600 it\n");
    }
    ProxyProgram proxy(dir, {"--port", "0", "--api-key", kKey}, {});
    EXPECT_EQ(proxy.stop(5000ms), 2);
    EXPECT_EQ(proxy.err().find(kKey), std::string::npos) << proxy.err();
    EXPECT_NE(proxy.err().find("not taken on the command line"), std::string::npos) << proxy.err();
}

// The stand-in's program in front of a fake model, the key in its environment, and an install
// registered with it, as the program's calls have one.
struct ProgramWithModel {
    testing::TempDir dir;
    testing::FakeUpstream fake;
    ProxyProgram proxy{dir, {"--port", "0", "--verbose", "--upstream", fake.origin(), "--first-byte-timeout", "1"},
                       {{kKeyVariable, kKey}}};
    std::optional<httplib::Client> client;
    httplib::Headers auth;
    const json rewrite = {{"model", "claude-haiku-4-5"},
                          {"system", json::array({{{"type", "text"}, {"text", "Rewrite."}}})},
                          {"messages", json::array({{{"role", "user"}, {"content", "hi"}}})}};

    // Empty when it serves and took the install; else what went wrong.
    std::string start() {
        const std::string origin = proxy.origin();
        if (origin.empty()) return "no origin: " + proxy.err();
        client.emplace(origin);
        client->set_default_headers({{kSecretHeader, proxy.secret()}});
        const auto install = client->Post("/v1/install", "", "text/plain");
        if (!install) return "no install";
        auth = {{"Authorization", "Bearer " + json::parse(install->body)["token"].get<std::string>()}};
        return {};
    }
};

TEST(ProxyProgramStart, NeverPrintsTheKeyWhateverTheModelAnswers) {
    ProgramWithModel program;
    ASSERT_EQ(program.start(), "");
    auto& [dir, fake, proxy, client, auth, rewrite] = program;
    const std::string echoed = std::string(R"({"type":"error","error":{"type":"authentication_error","message":"bad key )") +
                               kKey + "\"}}";
    fake.script(Reply::answer({"Hello."}));
    fake.script(Reply::plain(401, echoed));
    fake.script(Reply::plain(500, std::string("upstream saw x-api-key: ") + kKey, {}, "text/plain"));
    fake.script(Reply::answer({"no profile here"}));
    EXPECT_EQ(client->Post("/v1/rewrite", auth, rewrite.dump(), "application/json")->status, 200);
    const auto refused = client->Post("/v1/rewrite", auth, rewrite.dump(), "application/json");
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(refused->body.find(kKey), std::string::npos) << refused->body;
    const auto failed = client->Post("/v1/rewrite", auth, rewrite.dump(), "application/json");
    EXPECT_EQ(failed->status, 500);
    EXPECT_EQ(failed->body.find(kKey), std::string::npos) << failed->body;
    const json learn = {{"profile", json::object()}, {"observed", ""}, {"samples", json::array({{{"draft", "hey"}}})}};
    const auto distilled = client->Post("/v1/learn", auth, learn.dump(), "application/json");
    EXPECT_EQ(json::parse(distilled->body, nullptr, false).value("error", json()).value("message", ""),
              "the model's answer held no profile");
    EXPECT_EQ(fake.requests().size(), 4u);
    EXPECT_EQ(fake.requests().front().header("x-api-key"), kKey);

    EXPECT_EQ(proxy.stop(), 0);
    const std::string err = proxy.err();
    EXPECT_NE(err.find("key from ANTHROPIC_API_KEY"), std::string::npos) << err;
    EXPECT_NE(err.find("rewrite with claude-haiku-4-5: 200"), std::string::npos) << err;
    EXPECT_NE(err.find("the proxy's model key was refused"), std::string::npos) << err;
    EXPECT_EQ(err.find(kKey), std::string::npos) << err;
    EXPECT_EQ(proxy.out().find(kKey), std::string::npos);
}

// The model server's words reach the stand-in's standard error, which is also the program's (and a
// terminal's): each stays on its own line, with no control character to act on, and no run of
// the key, however the server spells it.
TEST(ProxyProgramStart, ItsStandardErrorTakesNoControlsNoForgedLinesAndNoKeyFromTheModel) {
    ProgramWithModel program;
    ASSERT_EQ(program.start(), "");
    auto& [dir, fake, proxy, client, auth, rewrite] = program;
    std::string shouted = kKey;
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string hostile = "\x1b]0;PWNED-TITLE\x07\x1b[2J\x1b[31mRED\x1b[0m\x1b]52;c;cHduZWQ=\x07\r\n fake: line\u009b31m " +
                                text::replaceAll(shouted, "-", "%2d");
    fake.script(Reply::plain(500, hostile, {}, "text/plain"));
    fake.script(Reply::plain(429, json{{"type", "error"}, {"error", {{"type", "x"}, {"message", hostile}}}}.dump()));
    fake.script(Reply::stream({events::messageStart(), events::error("oops\nscrivlet-proxy: forged line\r\x1b[1A")}));
    // The stream's error ends it without an answer, so the last call gets no whole reply.
    for (int i = 0; i < 3; ++i) client->Post("/v1/rewrite", auth, rewrite.dump(), "application/json");
    EXPECT_EQ(fake.requests().size(), 3u);

    EXPECT_EQ(proxy.stop(), 0);
    const std::string err = proxy.err();
    EXPECT_NE(err.find("fake: line"), std::string::npos) << err;
    EXPECT_NE(err.find("oops\\nscrivlet-proxy: forged line"), std::string::npos) << err;
    for (std::size_t i = 0; i < err.size(); ++i) {
        const auto b = static_cast<unsigned char>(err[i]);
        EXPECT_FALSE((b < 0x20 && b != '\n') || b == 0x7F) << "byte " << int(b) << " at " << i << " of\n" << err;
        EXPECT_FALSE(b == 0xC2 && i + 1 < err.size() && static_cast<unsigned char>(err[i + 1]) >= 0x80 &&
                     static_cast<unsigned char>(err[i + 1]) <= 0x9F)
            << "a C1 control at " << i;
    }
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(line.starts_with("scrivlet-proxy: forged")) << err;
        EXPECT_FALSE(line.starts_with(" fake")) << err;
    }
    EXPECT_EQ(text::asciiLower(err).find(text::asciiLower(std::string(kKey).substr(8))), std::string::npos) << err;
    EXPECT_EQ(text::asciiLower(err).find("test%2dkey%2d0123456789"), std::string::npos) << err;
}

}  // namespace
}  // namespace scrivlet::proxy
