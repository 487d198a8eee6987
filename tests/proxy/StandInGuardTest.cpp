// Who the stand-in serves: only requests for its own origin that carry its secret, and the
// browser's sign-in pages only for a sign-in the program started. Requests are written on raw
// sockets, so the Host and every header are exactly what a hostile local process would send.
#include "StandIn.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>

namespace scrivlet::proxy {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

struct RawAnswer {
    int status = 0;
    std::string text;  // the whole answer, head and body
    json body() const {
        const auto at = text.find("\r\n\r\n");
        return json::parse(at == std::string::npos ? "" : text.substr(at + 4), nullptr, false);
    }
};

// One request on a fresh connection to 127.0.0.1:port, `head` sent as written.
RawAnswer raw(int port, const std::string& head, const std::string& body = {}) {
    RawAnswer out;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return out;
    }
    const std::string request = head + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    (void)!::write(fd, request.data(), request.size());
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    if (out.text.starts_with("HTTP/1.1 ")) out.status = std::atoi(out.text.c_str() + 9);
    return out;
}

class StandInGuard : public ::testing::Test {
protected:
    static Options options(std::vector<std::string>* lines, std::mutex* mutex) {
        Options o;
        o.accounts.testMode = true;
        o.accounts.browserWindow = 10min;
        o.log = [lines, mutex](const std::string& line) {
            std::lock_guard lock(*mutex);
            lines->push_back(line);
        };
        return o;
    }
    void SetUp() override { standIn.start(); }
    std::string host() const { return "127.0.0.1:" + std::to_string(standIn.port()); }
    std::vector<std::string> logged() {
        std::lock_guard lock(mutex);
        return lines;
    }
    // A client as the program is one: the secret and the install token on every call.
    httplib::Client program() {
        httplib::Client c("127.0.0.1", standIn.port());
        c.set_default_headers({{kSecretHeader, standIn.secret()}, {"Authorization", "Bearer " + token}});
        return c;
    }

    std::mutex mutex;
    std::vector<std::string> lines;
    StandIn standIn{options(&lines, &mutex)};
    std::string token = standIn.registerInstall();
};

TEST_F(StandInGuard, RefusesEveryRequestWithoutItsSecretOrForAnotherHostBeforeAnyHandler) {
    const std::string port = std::to_string(standIn.port());
    const std::string secret = standIn.secret();
    EXPECT_GE(secret.size(), 32u);  // at least 128 bits
    std::string wrong = secret;
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    struct Case {
        const char* name;
        std::string headers;  // lines after the request line
        int status;
    };
    const Case cases[] = {
        {"no secret", "Host: " + host() + "\r\n", 401},
        {"a wrong secret", "Host: " + host() + "\r\nX-Scrivlet-Proxy-Secret: " + wrong + "\r\n", 401},
        {"a prefix of the secret", "Host: " + host() + "\r\nX-Scrivlet-Proxy-Secret: " + secret.substr(0, 16) + "\r\n", 401},
        {"the secret twice", "Host: " + host() + "\r\nX-Scrivlet-Proxy-Secret: " + secret + "\r\nX-Scrivlet-Proxy-Secret: " + secret + "\r\n", 401},
        {"a page's own name", "Host: attacker.example:" + port + "\r\nX-Scrivlet-Proxy-Secret: " + secret + "\r\n", 421},
        {"a name ending in a dot", "Host: localhost.:" + port + "\r\nX-Scrivlet-Proxy-Secret: " + secret + "\r\n", 421},
        {"another port", "Host: 127.0.0.1:1\r\nX-Scrivlet-Proxy-Secret: " + secret + "\r\n", 421},
        {"no port", "Host: 127.0.0.1\r\nX-Scrivlet-Proxy-Secret: " + secret + "\r\n", 421},
        {"no Host at all", "X-Scrivlet-Proxy-Secret: " + secret + "\r\n", 421},
        {"its own Host, then another", "Host: " + host() + "\r\nHost: evil.example\r\nX-Scrivlet-Proxy-Secret: " + secret + "\r\n", 421},
        {"another Host, then its own", "Host: evil.example\r\nHost: " + host() + "\r\nX-Scrivlet-Proxy-Secret: " + secret + "\r\n", 421},
        {"its own Host twice", "Host: " + host() + "\r\nHost: " + host() + "\r\nX-Scrivlet-Proxy-Secret: " + secret + "\r\n", 421},
    };
    const std::size_t installs = standIn.installs().size();
    for (const auto& c : cases) {
        for (const std::string path : {"/v1/install", "/v1/auth/methods", "/v1/nothing-here", "/signin"}) {
            const RawAnswer answer = raw(standIn.port(), "POST " + path + " HTTP/1.1\r\n" + c.headers, "email=a@b.c");
            // The sign-in form needs no secret, only its state (missing here).
            const bool refused = path != "/signin" || c.status != 401;
            EXPECT_EQ(answer.status, refused ? c.status : 400) << c.name << " " << path << "\n" << answer.text;
            if (c.status == 401 && path != "/signin") {
                EXPECT_EQ(answer.body()["error"]["type"], "proxy_secret_error") << c.name;
            }
        }
    }
    EXPECT_EQ(standIn.installs().size(), installs);  // no handler ran
    EXPECT_TRUE(standIn.requests("v1/install").empty());

    // Its own origin, under each name it has, with the secret.
    for (const std::string& name : {"127.0.0.1:" + port, "localhost:" + port, "LocalHost:" + port, "[::1]:" + port}) {
        const RawAnswer answer =
            raw(standIn.port(), "POST /v1/install HTTP/1.1\r\nHost: " + name + "\r\nX-Scrivlet-Proxy-Secret: " + secret + "\r\n");
        EXPECT_EQ(answer.status, 200) << name << "\n" << answer.text;
    }
    EXPECT_EQ(standIn.installs().size(), installs + 4);

    // One line for the address, whatever its ports, and never the secret.
    const auto lines = logged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("scrivlet-proxy: refused POST /v1/install from 127.0.0.1: ")) << lines[0];
    EXPECT_EQ(lines[0].find(secret.substr(0, 16)), std::string::npos) << lines[0];
}

TEST(StandInRefusals, TenThousandAddAFewLinesAndWhatIsLeftOutIsCounted) {
    std::mutex mutex;
    std::vector<std::string> lines;
    Options o;
    o.log = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    };
    o.refusalCountEvery = 1500ms;
    StandIn standIn(o);
    standIn.start();
    const std::string head = "POST /v1/install HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(standIn.port()) + "\r\n";
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(raw(standIn.port(), head).status, 401) << i;
    const auto periods = (std::chrono::steady_clock::now() - start) / o.refusalCountEvery;
    {
        std::lock_guard lock(mutex);
        // A line for the address, then a count in each period after the first.
        EXPECT_LE(lines.size(), static_cast<std::size_t>(1 + 2 * periods)) << lines.size();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "scrivlet-proxy: refused POST /v1/install from 127.0.0.1: no secret");
        lines.clear();
    }
    // The next period's first refusal says how many went unsaid (one at least: this one).
    raw(standIn.port(), head);
    std::this_thread::sleep_for(o.refusalCountEvery);
    raw(standIn.port(), head);
    std::lock_guard lock(mutex);
    ASSERT_GE(lines.size(), 2u);
    const std::string& count = lines[lines.size() - 2];
    EXPECT_TRUE(count.starts_with("scrivlet-proxy: refused ")) << count;
    EXPECT_NE(count.find(" more requests in the last "), std::string::npos) << count;
    EXPECT_EQ(lines.back(), "scrivlet-proxy: refused POST /v1/install from 127.0.0.1: no secret");
}

TEST_F(StandInGuard, TheSecretAloneIsNotATokenAndATokenAloneIsNotTheSecret) {
    httplib::Client noToken("127.0.0.1", standIn.port());
    noToken.set_default_headers({{kSecretHeader, standIn.secret()}});
    const auto refused = noToken.Get("/v1/account");
    EXPECT_EQ(refused->status, 401);
    EXPECT_EQ(json::parse(refused->body)["error"]["type"], "authentication_error");
    httplib::Client noSecret("127.0.0.1", standIn.port());
    const auto noCode = noSecret.Post("/v1/auth/start", {{"Authorization", "Bearer " + token}},
                                      R"({"email":"noor@example.org"})", "application/json");
    EXPECT_EQ(noCode->status, 401);
    EXPECT_EQ(noCode->body.find("code"), std::string::npos);
    // The program, with both, is served; test mode hands it the code.
    const auto code = program().Post("/v1/auth/start", R"({"email":"noor@example.org"})", "application/json");
    EXPECT_EQ(code->status, 200);
    EXPECT_EQ(json::parse(code->body)["code"].get<std::string>().size(), 6u);
}

TEST_F(StandInGuard, TheBrowsersPagesServeOnlyASignInTheProgramStartedOnce) {
    const auto start = [&] {
        const auto started = program().Post("/v1/auth/app/start", "{}", "application/json");
        return json::parse(started->body)["state"].get<std::string>();
    };
    // The browser carries no secret.
    httplib::Client browser("127.0.0.1", standIn.port());
    const auto post = [&](const httplib::Params& form) {
        const auto res = browser.Post("/signin", form);
        return res ? res->status : 0;
    };
    const std::string state = start();
    EXPECT_EQ(state.size(), 24u);  // 144 bits
    EXPECT_EQ(browser.Get("/signin?state=" + state)->status, 200);
    EXPECT_EQ(browser.Get("/signin?state=" + std::string(24, 'A'))->status, 404);
    EXPECT_EQ(browser.Get("/signin")->status, 404);
    EXPECT_EQ(post({{"email", "eve@example.org"}}), 400);                           // without its state
    EXPECT_EQ(post({{"state", ""}, {"email", "eve@example.org"}}), 400);            // an empty one
    EXPECT_EQ(post({{"state", std::string(24, 'A')}, {"email", "eve@example.org"}}), 400);  // one never issued
    EXPECT_FALSE(standIn.accounts().signedInEmail(token));
    // Another site's page, or a page from no origin, cannot post it; the stand-in's own page can.
    for (const std::string origin : {"http://evil.example", "null", "http://127.0.0.1:1"}) {
        const auto res = browser.Post("/signin", {{"Origin", origin}}, "state=" + state + "&email=eve%40example.org",
                                      "application/x-www-form-urlencoded");
        EXPECT_EQ(res->status, 403) << origin;
    }
    EXPECT_FALSE(standIn.accounts().signedInEmail(token));
    const auto own = browser.Post("/signin", {{"Origin", "http://" + host()}}, "state=" + state + "&email=noor%40example.org",
                                  "application/x-www-form-urlencoded");
    EXPECT_EQ(own->status, 200);
    EXPECT_EQ(standIn.accounts().signedInEmail(token), "noor@example.org");
    // Spent: neither the form nor the page serve it again.
    EXPECT_EQ(post({{"state", state}, {"email", "eve@example.org"}}), 400);
    EXPECT_EQ(browser.Get("/signin?state=" + state)->status, 404);
    EXPECT_EQ(standIn.accounts().signedInEmail(token), "noor@example.org");

    // Stale: older than the sign-in window's wait. A stand-in whose window is no time at all makes
    // every state stale as soon as it is issued, so no clock has to pass (a busy machine takes any
    // share of a short window between two requests).
    Options at = options(&lines, &mutex);
    at.accounts.browserWindow = 0ms;
    StandIn expiring(at);
    expiring.start();
    const std::string install = expiring.registerInstall();
    httplib::Client app("127.0.0.1", expiring.port());
    app.set_default_headers({{kSecretHeader, expiring.secret()}, {"Authorization", "Bearer " + install}});
    const auto started = app.Post("/v1/auth/app/start", "{}", "application/json");
    ASSERT_TRUE(started);
    ASSERT_EQ(started->status, 200);
    const std::string stale = json::parse(started->body)["state"].get<std::string>();
    httplib::Client page("127.0.0.1", expiring.port());
    EXPECT_EQ(page.Get("/signin?state=" + stale)->status, 404);
    const auto late = page.Post("/signin", httplib::Params{{"state", stale}, {"email", "eve@example.org"}});
    ASSERT_TRUE(late);
    EXPECT_EQ(late->status, 400);
    EXPECT_FALSE(expiring.accounts().signedInEmail(install));
}

TEST(StandInMemory, KeepsRequestBodiesOnlyWithinItsBound) {
    const std::string rewrite = json{{"model", "m"},
                                     {"system", json::array({{{"type", "text"}, {"text", "Rewrite."}}})},
                                     {"messages", json::array({{{"role", "user"},
                                                                {"content", json::array({{{"type", "text"},
                                                                                          {"text", std::string(3000, 'x')}}})}}})}}
                                    .dump();
    for (const bool keep : {true, false}) {
        Options o;
        o.keepBodies = keep;
        o.keptBodyBytes = 10000;
        StandIn standIn(o);
        standIn.start();
        httplib::Client client("127.0.0.1", standIn.port());
        client.set_default_headers({{kSecretHeader, standIn.secret()}, {"Authorization", "Bearer " + standIn.registerInstall()}});
        for (int i = 0; i < 20; ++i) ASSERT_EQ(client.Post("/v1/rewrite", rewrite, "application/json")->status, 200);
        // A body larger than the whole bound is never kept.
        ASSERT_EQ(client.Post("/v1/rewrite", std::string(20000, ' ') + rewrite, "application/json")->status, 200);
        std::size_t kept = 0;
        const auto requests = standIn.requests("v1/rewrite");
        for (const auto& r : requests) kept += r.body.size();
        for (const auto& p : standIn.expandedPrompts()) kept += p.size();
        EXPECT_LE(kept, o.keptBodyBytes) << keep;
        if (keep) {
            ASSERT_EQ(requests.size(), 21u);
            EXPECT_EQ(requests.back().body, "");
            EXPECT_EQ(requests[requests.size() - 2].body, rewrite);  // the newest go last
            EXPECT_FALSE(standIn.expandedPrompts().empty());
        } else {
            // Serving, it keeps no record at all.
            EXPECT_TRUE(requests.empty());
            EXPECT_TRUE(standIn.expandedPrompts().empty());
        }
    }
}

}  // namespace
}  // namespace scrivlet::proxy
