// Browser sign-in: the code a request carries, the loopback listener, and a whole sign-in with an
// HTTP client playing the browser against the service stand-in.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "AccountTestFixture.h"
#include "core/account/LoopbackCatcher.h"
#include "core/account/SignIn.h"

namespace scrivlet::Account {
namespace {

using proxy::Reply;

TEST(LoopbackCatcherCode, ReadsOnlyAValidCodeOfADoneRequest) {
    const std::string valid = "QrS_tUv-5274930681wkj";
    const std::string c16(16, 'a'), c15(15, 'a'), c128(128, 'Z'), c129(129, 'Z');
    struct Case {
        std::string request;
        std::optional<std::string> code;
    };
    const Case cases[] = {
        {"GET /done?code=" + valid + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", valid},
        {"\r\nGET /done?code=" + valid + " HTTP/1.1\r\n\r\n", valid},
        {"GET /done?code=" + valid, valid},
        {"GET /done?x=1&code=" + c16 + "&code=" + c128 + " HTTP/1.1\r\n\r\n", c16},
        {"GET /done?code=" + c128 + " HTTP/1.1\r\n\r\n", c128},
        {"GET /done?code=%51rS_tUv-5274930681wkj HTTP/1.1\r\n\r\n", valid},
        {"GET /favicon.ico HTTP/1.1\r\n\r\n", std::nullopt},
        {"GET /other?code=" + valid + " HTTP/1.1\r\n\r\n", std::nullopt},
        {"GET /done/?code=" + valid + " HTTP/1.1\r\n\r\n", std::nullopt},
        {"POST /done?code=" + valid + " HTTP/1.1\r\n\r\n", std::nullopt},
        {"get /done?code=" + valid + " HTTP/1.1\r\n\r\n", std::nullopt},
        {"GET /done?code=short HTTP/1.1\r\n\r\n", std::nullopt},
        {"GET /done?code=" + c15 + " HTTP/1.1\r\n\r\n", std::nullopt},
        {"GET /done?code=" + c129 + " HTTP/1.1\r\n\r\n", std::nullopt},
        {"GET /done?code=abcdefgh%3Cscript%3Eabcdefgh HTTP/1.1\r\n\r\n", std::nullopt},
        {"GET /done?code=abcdefghijklmnop%4 HTTP/1.1\r\n\r\n", std::nullopt},
        {"GET /done?code HTTP/1.1\r\n\r\n", std::nullopt},
        {"GET /done HTTP/1.1\r\n\r\n", std::nullopt},
        {"GET\r\n\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(LoopbackCatcher::code(c.request), c.code);
    }
}

// Connects to 127.0.0.1:port; the descriptor, or -1 when the connection is refused.
int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class LoopbackCatcherTest : public ::testing::Test {
protected:
    void SetUp() override { LoopbackCatcher::setTimeoutsForTesting(0.05, 20); }
    void TearDown() override { LoopbackCatcher::setTimeoutsForTesting(2, 20); }
    // The browser's request to the listener; the Location it was sent on to ("" for none).
    static std::string browse(int port, const std::string& target) {
        httplib::Client client("127.0.0.1", port);
        const auto res = client.Get(target);
        if (!res) return "no answer";
        return res->status == 302 ? res->get_header_value("Location") : std::to_string(res->status);
    }
};

TEST_F(LoopbackCatcherTest, ServesUntilACodeIsAcceptedAndNoSilentClientHoldsIt) {
    LoopbackCatcher catcher;
    ASSERT_TRUE(catcher.port());
    EXPECT_NE(*catcher.port(), 0);
    std::vector<std::string> seen;
    std::mutex mutex;
    catcher.setOnCode([&](const std::string& code) {
        std::lock_guard lock(mutex);
        seen.push_back(code);
        return code == "good-code-1234567890";
    });

    // A client that connects and sends nothing does not stall the listener.
    const int silent = connectTo(*catcher.port());
    ASSERT_GE(silent, 0);
    EXPECT_EQ(browse(*catcher.port(), "/favicon.ico"), "404");
    EXPECT_EQ(browse(*catcher.port(), "/done?code=forged-code-123456789"), LoopbackCatcher::confirmationPage(false));
    EXPECT_EQ(browse(*catcher.port(), "/done?code=good-code-1234567890"), LoopbackCatcher::confirmationPage(true));
    ::close(silent);
    EXPECT_EQ(seen, (std::vector<std::string>{"forged-code-123456789", "good-code-1234567890"}));
    // An accepted code stops the listener.
    catcher.stop();  // safe after it stopped itself
    EXPECT_EQ(connectTo(*catcher.port()), -1);
    EXPECT_EQ(LoopbackCatcher::confirmationPage(true), "https://lumeno.invalid/signin/app?done=1");
}

// A service on this machine has no web site: the browser lands on the service's own page.
TEST_F(LoopbackCatcherTest, TheBrowserLandsOnALocalServicesOwnPage) {
    struct Case {
        const char* origin;  // SCRIVLET_PROXY_ORIGIN
        std::string done;
    };
    const Case cases[] = {
        {nullptr, "https://lumeno.invalid/signin/app?done=1"},
        {"http://127.0.0.1:4321", "http://127.0.0.1:4321/signin/app?done=1"},
        {"http://localhost:4321/svc", "http://localhost:4321/svc/signin/app?done=1"},
        {"https://staging.example.com", "https://lumeno.invalid/signin/app?done=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin ? c.origin : "(built in)");
        scrivlet::testing::ScopedEnv env("SCRIVLET_PROXY_ORIGIN", c.origin);
        resetOriginForTesting();
        EXPECT_EQ(LoopbackCatcher::confirmationPage(true), c.done);
        std::string failed = c.done;
        failed.replace(failed.find("done=1"), 6, "failed=1");
        EXPECT_EQ(LoopbackCatcher::confirmationPage(false), failed);
    }
    // The companion's origin counts as the environment's does.
    ASSERT_TRUE(useCompanion("http://127.0.0.1:5555", "secret"));
    EXPECT_EQ(LoopbackCatcher::confirmationPage(true), "http://127.0.0.1:5555/signin/app?done=1");
    resetOriginForTesting();
}

// Whether the listener has finished with the connection within `wait`: answered it or closed it.
bool closedByListener(int fd, std::chrono::milliseconds wait) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
}

TEST_F(LoopbackCatcherTest, SilentAndTricklingClientsNeverDelayTheRedirect) {
    // Deadlines far beyond the test, so the redirect can only get through by being served beside them.
    LoopbackCatcher::setTimeoutsForTesting(60, 20);
    LoopbackCatcher catcher;
    catcher.setOnCode([](const std::string& code) { return code == "good-code-1234567890"; });
    std::vector<int> silent;
    for (int i = 0; i < 20; ++i) silent.push_back(connectTo(*catcher.port()));
    const int trickling = connectTo(*catcher.port());
    ASSERT_GE(trickling, 0);
    ASSERT_EQ(::send(trickling, "GET /done?co", 12, MSG_NOSIGNAL), 12);
    // A redirect whose code the service refuses, then the real one: both answered at once.
    EXPECT_EQ(browse(*catcher.port(), "/done?code=stale-code-1234567890"), LoopbackCatcher::confirmationPage(false));
    for (int fd : silent) {
        EXPECT_GE(fd, 0);
        EXPECT_FALSE(closedByListener(fd, std::chrono::milliseconds(0)));  // still waiting: served side by side
    }
    EXPECT_EQ(browse(*catcher.port(), "/done?code=good-code-1234567890"), LoopbackCatcher::confirmationPage(true));
    for (int fd : silent) ::close(fd);
    ::close(trickling);
}

TEST_F(LoopbackCatcherTest, AConnectionGetsOneDeadlineForItsWholeRequest) {
    LoopbackCatcher::setTimeoutsForTesting(0.3, 20);
    LoopbackCatcher catcher;
    const int trickling = connectTo(*catcher.port());
    ASSERT_GE(trickling, 0);
    // A byte every 100 ms would keep a per-read time-out of 300 ms waiting for ever.
    bool closed = false;
    const std::string request = "GET /done?code=slow-code-1234567890 HTTP/1.1\r\n";
    for (std::size_t i = 0; i < request.size() && !closed; ++i) {
        ::send(trickling, &request[i], 1, MSG_NOSIGNAL);
        closed = closedByListener(trickling, std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(closed) << "the listener kept reading a trickling request";
    ::close(trickling);
}

TEST_F(LoopbackCatcherTest, AHandOffThatDoesNotAnswerInTimeFails) {
    LoopbackCatcher::setTimeoutsForTesting(0.05, 0.01);
    LoopbackCatcher catcher;
    auto release = std::make_shared<std::promise<void>>();
    auto released = release->get_future().share();
    catcher.setOnCode([released](const std::string&) {
        released.wait();
        return true;
    });
    EXPECT_EQ(browse(*catcher.port(), "/done?code=slow-code-1234567890"), LoopbackCatcher::confirmationPage(false));
    release->set_value();
}

// Whether connections to the port are refused within `wait` (the listener has closed).
bool refusedWithin(int port, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const int fd = connectTo(port);
        if (fd < 0) return true;
        ::close(fd);
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Done by the poll: a browser still on its way lands on the page of a completed sign-in, its code
// not handed off again; then the listener goes, by itself when no browser comes.
TEST_F(LoopbackCatcherTest, AfterTheSignInFinishedElsewhereTheBrowserStillLandsOnTheDonePage) {
    int handedOff = 0;
    {
        LoopbackCatcher catcher;
        catcher.setOnCode([&](const std::string&) { return ++handedOff, false; });
        EXPECT_TRUE(catcher.finishSignedIn(60));
        const int port = *catcher.port();
        EXPECT_EQ(browse(port, "/favicon.ico"), "404");  // no code: no end
        EXPECT_EQ(browse(port, "/done?code=late-code-1234567890"), LoopbackCatcher::confirmationPage(true));
        EXPECT_TRUE(refusedWithin(port, std::chrono::seconds(10)));
    }
    {
        LoopbackCatcher catcher;
        EXPECT_TRUE(catcher.finishSignedIn(0.2));
        const int port = *catcher.port();
        EXPECT_FALSE(refusedWithin(port, std::chrono::milliseconds(0)));
        EXPECT_TRUE(refusedWithin(port, std::chrono::seconds(10)));
        EXPECT_FALSE(catcher.finishSignedIn(60));  // too late: stays closed
        EXPECT_EQ(connectTo(port), -1);
    }
    EXPECT_EQ(handedOff, 0);
}

class SignInTest : public scrivlet::testing::AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        LoopbackCatcher::setTimeoutsForTesting(0.05, 20);
    }
    void TearDown() override {
        stopBrowserSignIn();
        LoopbackCatcher::setTimeoutsForTesting(2, 20);
        AccountFixture::TearDown();
    }
    // The browser: opens the page, signs in with the address, and follows the service's redirect
    // to the listener. Answers where the listener sent it.
    std::string signInInBrowser(const BrowserStarted& started, const std::string& email) {
        httplib::Client service("127.0.0.1", standIn->port());
        const auto page = service.Get("/signin?state=" + started.state);
        EXPECT_TRUE(page && page->status == 200);
        const auto form = service.Post("/signin", httplib::Params{{"state", started.state}, {"email", email}});
        if (!form || form->status != 302) return "no redirect";
        const std::string location = form->get_header_value("Location");
        const std::string prefix = "http://127.0.0.1:" + std::to_string(browserListenerPort());
        if (!location.starts_with(prefix)) return "redirect elsewhere: " + location;
        httplib::Client listener("127.0.0.1", browserListenerPort());
        const auto done = listener.Get(location.substr(prefix.size()));
        return done ? done->get_header_value("Location") : "no answer";
    }
};

TEST_F(SignInTest, ASignInCompletedThroughTheListener) {
    registered();
    const auto start = startBrowserSignIn();
    const auto* started = std::get_if<BrowserStarted>(&start);
    ASSERT_TRUE(started);
    EXPECT_TRUE(started->url.starts_with(standIn->origin()));
    const int port = browserListenerPort();
    EXPECT_EQ(nlohmann::json::parse(standIn->requests().back().body)["port"], port);
    EXPECT_FALSE(browserSignInDone(started->state));

    EXPECT_EQ(signInInBrowser(*started, "noor@example.org"), LoopbackCatcher::confirmationPage(true));
    EXPECT_TRUE(browserSignInDone(started->state));
    ASSERT_TRUE(profile());
    EXPECT_TRUE(profile()->signedIn);
    EXPECT_EQ(profile()->email, "noor@example.org");
    EXPECT_EQ(connectTo(port), -1);  // stopped and forgotten
    EXPECT_EQ(browserListenerPort(), 0);
}

// The service knows of the sign-in as soon as the form is sent: the poll may learn of it before the
// browser has followed the redirect to the listener.
TEST_F(SignInTest, ThePollFinishingFirstLeavesTheBrowserAPageToLandOn) {
    const std::string token = registered();
    const auto start = startBrowserSignIn();
    const auto* started = std::get_if<BrowserStarted>(&start);
    ASSERT_TRUE(started);
    const int port = browserListenerPort();
    httplib::Client service("127.0.0.1", standIn->port());
    const auto form = service.Post("/signin", httplib::Params{{"state", started->state}, {"email", "noor@example.org"}});
    ASSERT_TRUE(form && form->status == 302);
    const std::string location = form->get_header_value("Location");
    const std::string prefix = "http://127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(location.starts_with(prefix)) << location;

    EXPECT_TRUE(browserSignInDone(started->state));
    EXPECT_EQ(browserListenerPort(), 0);
    stopBrowserSignIn();  // the sign-in window closes once it has said so
    httplib::Client listener("127.0.0.1", port);
    const auto landed = listener.Get(location.substr(prefix.size()));
    ASSERT_TRUE(landed) << "the browser's redirect was refused";
    EXPECT_EQ(landed->get_header_value("Location"), LoopbackCatcher::confirmationPage(true));
    EXPECT_TRUE(refusedWithin(port, std::chrono::seconds(10)));
    EXPECT_TRUE(standIn->accounts().signedInEmail(token));

    // A sign-in started anew does not leave a finished one's listener waiting for its browser.
    const auto again = startBrowserSignIn();
    const auto* second = std::get_if<BrowserStarted>(&again);
    ASSERT_TRUE(second);
    const int secondPort = browserListenerPort();
    ASSERT_TRUE(service.Post("/signin", httplib::Params{{"state", second->state}, {"email", "noor@example.org"}}));
    EXPECT_TRUE(browserSignInDone(second->state));
    EXPECT_FALSE(refusedWithin(secondPort, std::chrono::milliseconds(0)));
    ASSERT_TRUE(std::holds_alternative<BrowserStarted>(startBrowserSignIn()));
    EXPECT_TRUE(refusedWithin(secondPort, std::chrono::seconds(10)));
}

TEST_F(SignInTest, AForgedCodeIsRefusedAndTheListenerKeepsListening) {
    const std::string token = registered();
    const auto start = startBrowserSignIn();
    const auto* started = std::get_if<BrowserStarted>(&start);
    ASSERT_TRUE(started);
    httplib::Client listener("127.0.0.1", browserListenerPort());
    const auto forged = listener.Get("/done?code=AAAAAAAAAAAAAAAAAAAAAAAA");
    ASSERT_TRUE(forged);
    EXPECT_EQ(forged->get_header_value("Location"), LoopbackCatcher::confirmationPage(false));
    EXPECT_FALSE(redeemBrowserSignIn(started->state, "AAAAAAAAAAAAAAAAAAAAAAAA"));
    // Another install cannot redeem this sign-in's code either.
    EXPECT_EQ(signInInBrowser(*started, "noor@example.org"), LoopbackCatcher::confirmationPage(true));
    EXPECT_FALSE(redeemBrowserSignIn(started->state, "whatever-code-123456"));
    EXPECT_TRUE(standIn->accounts().signedInEmail(token));
}

TEST_F(SignInTest, AStartThatCannotBeUsedFails) {
    registered();
    struct Case {
        int status;
        std::string body;
        std::string message;
    };
    const Case cases[] = {
        {200, R"({"state":"s"})", kSignInCouldNotStart},
        {200, R"({"state":"s","url":"not a url"})", kSignInCouldNotStart},
        {200, R"({"state":"s","url":"http://lumeno.invalid/signin"})", kSignInCouldNotStart},
        {200, R"x({"state":"s","url":"javascript:alert(1)"})x", kSignInCouldNotStart},
        {200, R"({"state":"s","url":"file:///etc/passwd"})", kSignInCouldNotStart},
        {429, R"({"message":"Slow down."})", "Slow down."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        standIn->respond("POST", "v1/auth/app/start", Reply::plain(c.status, c.body));
        const auto start = startBrowserSignIn();
        const auto* failed = std::get_if<BrowserFailed>(&start);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->message, c.message);
    }
    EXPECT_TRUE(safeToOpen("https://lumeno.invalid/signin?state=x"));
}

TEST_F(SignInTest, PollsAndReachability) {
    registered();
    for (const char* body : {R"({"done":false})", R"({"done":"true"})", "[]"}) {
        standIn->respond("GET", "v1/auth/app/poll", Reply::plain(200, body));
        EXPECT_FALSE(browserSignInDone("s"));
    }
    standIn->respond("GET", "v1/auth/app/poll", Reply::plain(500, R"({"done":true})"));
    EXPECT_TRUE(browserSignInDone("s"));
    EXPECT_TRUE(standIn->requests().back().path.starts_with("v1/a"));

    standIn->respond("GET", "v1/auth/methods", Reply::plain(503, ""));
    EXPECT_TRUE(reachable());
    pointAt(deadOrigin());
    EXPECT_FALSE(reachable());
    const auto start = startBrowserSignIn();
    EXPECT_TRUE(std::holds_alternative<BrowserOffline>(start));
}

}  // namespace
}  // namespace scrivlet::Account
