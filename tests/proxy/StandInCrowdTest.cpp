// What other processes on the machine can do to the stand-in's TCP port without its secret: hold
// it open by the thousand, or send it large bodies. The stand-in runs as its own program, the crowd
// comes from other processes or raw sockets, and the program's own calls still go through.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "OneRewrite.h"
#include "ProxyProgram.h"
#include "ServiceFixture.h"
#include "core/account/Http.h"
#include "platform/Processes.h"

namespace scrivlet::proxy {
namespace {

using testing::TempDir;

int portOf(const std::string& origin) { return std::atoi(origin.substr(origin.rfind(':') + 1).c_str()); }

// The most memory the process has held at once, in kB (VmHWM).
long peakKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    return -1;
}

// A folder only this user can enter, for the stand-in's socket.
std::string privateFolder(const TempDir& dir) {
    const std::string folder = (dir / "run").string();
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

// Another process holding the port with `idle` connections that send nothing and `slow` ones that
// send a head one line a second, once all are connected; they are held until its input closes.
platform::BoundChild holdThePort(int port, int idle, int slow) {
    auto started = platform::startBoundChild({CONNECTION_HOLDER, std::to_string(port), std::to_string(idle), std::to_string(slow)});
    if (!std::holds_alternative<platform::BoundChild>(started)) {
        ADD_FAILURE() << "the crowd did not start";
        return {};
    }
    auto crowd = std::get<platform::BoundChild>(started);
    std::string said;
    pollfd p{crowd.output, POLLIN, 0};
    while (said.find('\n') == std::string::npos && ::poll(&p, 1, 120000) > 0) {
        char buffer[64];
        const ssize_t n = ::read(crowd.output, buffer, sizeof buffer);
        if (n <= 0) break;
        said.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(said, "held " + std::to_string(idle + slow) + "\n") << "the crowd did not connect";
    return crowd;
}

class StandInCrowd : public testing::ServiceFixture {};

TEST_F(StandInCrowd, TheProgramsRewritesGoThroughWhileAnotherProcessHoldsThePortOpen) {
    const std::string socket = privateFolder(dir) + "/service.sock";
    ProxyProgram proxy(dir, {"--port", "0", "--state", ":memory:", "--socket", socket}, {}, true);
    const std::string origin = proxy.origin();
    ASSERT_FALSE(origin.empty()) << proxy.err();
    const int port = portOf(origin);

    // 2,000 connections that send nothing and 64 that send a head one line a second.
    auto crowd = holdThePort(port, 2000, 64);
    ASSERT_FALSE(HasFailure());

    // The program, as it starts its companion: its calls go over the socket.
    ASSERT_TRUE(Account::useCompanion(origin, proxy.secret(), socket));
    EXPECT_FALSE(Account::ensureRegistered().empty());
    const auto answer = testing::rewriteOnce();
    ASSERT_TRUE(std::holds_alternative<std::string>(answer)) << std::get<ClientError>(answer).errorDescription();
    EXPECT_EQ(std::get<std::string>(answer), "see you");

    // The port itself serves no call of the program's, secret or not.
    ::close(crowd.input);
    crowd.input = -1;
    platform::endBoundChild(crowd);
    Http::Request request;
    request.url = origin + "/v1/auth/methods";
    request.headers.push_back({"X-Scrivlet-Proxy-Secret", proxy.secret()});
    Account::resetOriginForTesting();
    const auto overTcp = Http::send(request);
    ASSERT_TRUE(std::holds_alternative<Http::Response>(overTcp));
    EXPECT_EQ(std::get<Http::Response>(overTcp).status, 403);
}

// The user's browser loads the sign-in pages while another account holds the port with
// connections that send a head one line at a time and a thousand that send nothing.
TEST_F(StandInCrowd, TheBrowsersPagesLoadWhileOthersHoldThePortWithSlowAndSilentConnections) {
    const std::string socket = privateFolder(dir) + "/service.sock";
    ProxyProgram proxy(dir, {"--port", "0", "--state", ":memory:", "--socket", socket}, {}, true);
    const std::string origin = proxy.origin();
    ASSERT_FALSE(origin.empty()) << proxy.err();
    const int port = portOf(origin);
    auto crowd = holdThePort(port, 1000, 4);
    ASSERT_FALSE(HasFailure());
    // More pages than the port has serving threads, while the slow heads go on.
    for (int load = 0; load < 6; ++load) {
        httplib::Client browser("127.0.0.1", port);
        browser.set_connection_timeout(60);
        browser.set_read_timeout(60);
        const auto page = browser.Get("/signin/app?done=1");
        ASSERT_TRUE(page) << "load " << load << ": " << httplib::to_string(page.error());
        EXPECT_EQ(page->status, 200);
        EXPECT_NE(page->body.find("signed in"), std::string::npos) << page->body;
    }
    ::close(crowd.input);
    crowd.input = -1;
    platform::endBoundChild(crowd);
}

// The stand-in's peak with every refused body unread: 50 MB, and four times that under the address
// sanitizer, whose shadow memory and freed-block quarantine the process carries too (reading the
// bodies took 800 MB).
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeakBound = 200 * 1024;
#else
constexpr long kPeakBound = 50 * 1024;
#endif

TEST(StandInBodies, ARefusedBodyIsNeverRead) {
    // 32 bodies of 30 MB without the secret, each sent whole without waiting for the answer: on
    // the port that serves everything, and on the one that serves the browser's pages alone.
    for (const bool withSocket : {false, true}) {
        SCOPED_TRACE(withSocket ? "with its socket" : "without a socket");
        TempDir dir;
        std::vector<std::string> args{"--port", "0", "--state", ":memory:"};
        if (withSocket) args.insert(args.end(), {"--socket", privateFolder(dir) + "/service.sock"});
        ProxyProgram proxy(dir, args, {}, true);
        const std::string origin = proxy.origin();
        ASSERT_FALSE(origin.empty()) << proxy.err();
        const int port = portOf(origin);
        const std::string body(30u << 20, 'x');
        const std::string head = "POST /v1/rewrite HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                 "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\n\r\n";
        std::vector<std::thread> senders;
        for (int i = 0; i < 32; ++i) {
            senders.emplace_back([&] {
                const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                timeval limit{60, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_port = htons(static_cast<uint16_t>(port));
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                    std::string_view rest = head;
                    for (int part = 0; part < 2; ++part, rest = body) {
                        while (!rest.empty()) {
                            const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
                            if (n <= 0) break;  // the stand-in closed it
                            rest.remove_prefix(static_cast<std::size_t>(n));
                        }
                    }
                }
                ::close(fd);
            });
        }
        for (auto& t : senders) t.join();
        const long peak = peakKilobytes(proxy.pid());
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, kPeakBound) << "kB at the peak";
    }
}

}  // namespace
}  // namespace scrivlet::proxy
