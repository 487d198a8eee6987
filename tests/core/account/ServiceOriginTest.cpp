#include "core/account/ServiceOrigin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/TempDir.h"

namespace scrivlet::Account {
namespace {

constexpr std::string_view kBuiltIn = "https://api.lumeno.invalid";

TEST(ServiceOrigin, ChoosesByTheEnvironmentValue) {
    struct Case {
        std::optional<std::string_view> value;
        std::optional<std::string> origin;  // the chosen origin, none when refused
        bool fromEnvironment;
    };
    const Case cases[] = {
        {std::nullopt, "https://api.lumeno.invalid", false},
        {"", "https://api.lumeno.invalid", false},
        {"proxy", "https://api.lumeno.invalid", false},  // a bare word has no scheme
        {"127.0.0.1:8080", "https://api.lumeno.invalid", false},
        {"http://127.0.0.1:8787", "http://127.0.0.1:8787", true},
        {"http://localhost:9000/api", "http://localhost:9000/api", true},
        {"http://[::1]:9000", "http://[::1]:9000", true},
        {"https://staging.example.com", "https://staging.example.com", true},
        // The token must never travel in clear to another host, nor anywhere but http(s); and a
        // refused value must not quietly send the traffic to the built-in service instead.
        {"http://staging.example.com", std::nullopt, true},
        {"http://127.0.0.1.example.com", std::nullopt, true},
        {"ftp://127.0.0.1", std::nullopt, true},
        {"localhost:8080", std::nullopt, true},  // "localhost" reads as a scheme
        {"http://exa mple.com", std::nullopt, true},
        {"http://127.0.0.1:99999", std::nullopt, true},
        {"https:api.example.com", std::nullopt, true},
        // Loopback means the literal addresses or exactly "localhost" (which the client pins to
        // them); every other spelling would be asked of the resolver.
        {"http://LOCALHOST:9000", "http://LOCALHOST:9000", true},
        {"http://localhost.:9000", std::nullopt, true},
        {"http://127.1:9000", std::nullopt, true},
        {"http://0x7f.1:9000", std::nullopt, true},
        {"http://0x7f.0.0.1:9000", std::nullopt, true},
        {"http://2130706433:9000", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value.value_or("(unset)")));
        const auto choice = chooseOrigin(c.value, kBuiltIn);
        EXPECT_EQ(choice.fromEnvironment, c.fromEnvironment);
        if (c.origin) {
            ASSERT_TRUE(choice.url.has_value()) << choice.refusal;
            EXPECT_EQ(choice.url->text(), *c.origin);
        } else {
            EXPECT_FALSE(choice.url.has_value());
            EXPECT_FALSE(choice.refusal.empty());
        }
    }
}

TEST(ServiceOrigin, AnUnsafeBuiltInOriginIsRefusedToo) {
    EXPECT_FALSE(chooseOrigin(std::nullopt, "http://api.example.com").url);
    EXPECT_EQ(chooseOrigin(std::nullopt, builtInOrigin()).url->scheme, "https");
}

TEST(ServiceOrigin, AppendsEndpointPathsAfterTheOriginsOwnPath) {
    struct Case {
        std::string_view origin;
        std::string_view path;
        std::string_view url;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080", "v1/account", "http://127.0.0.1:8080/v1/account"},
        {"http://127.0.0.1:8080/", "v1/account", "http://127.0.0.1:8080/v1/account"},
        {"http://127.0.0.1:8080/api", "v1/account", "http://127.0.0.1:8080/api/v1/account"},
        {"http://127.0.0.1:8080/api/", "v1/rewrite", "http://127.0.0.1:8080/api/v1/rewrite"},
        {"https://h.example/api?k=1#top", "v1/rewrite", "https://h.example/api/v1/rewrite?k=1"},
    };
    for (const auto& c : cases) {
        const auto url = parseServiceUrl(c.origin);
        ASSERT_TRUE(url) << c.origin;
        EXPECT_EQ(url->appending(c.path), c.url);
    }
}

TEST(ServiceOrigin, TheWebSiteIsAnHttpsSiteWhosePagesSitUnderIt) {
    const auto site = parseServiceUrl(webSite());
    ASSERT_TRUE(site);
    EXPECT_EQ(site->scheme, "https");
    EXPECT_TRUE(site->query.empty());
    EXPECT_FALSE(webHost().empty());
    EXPECT_EQ(webHost(), site->host);
    std::string root(webSite());
    if (root.ends_with('/')) root.pop_back();
    for (const std::string_view path : {"signin/app", "/signin/app"}) {
        SCOPED_TRACE(std::string(path));
        EXPECT_EQ(webPage(path), root + "/signin/app");
    }
}

TEST(ServiceOrigin, KnowsTheLoopbackHosts) {
    for (auto host : {"localhost", "LOCALHOST", "127.0.0.1", "127.1.2.3", "::1"}) {
        EXPECT_TRUE(isLoopbackHost(host)) << host;
    }
    for (auto host : {"", "128.0.0.1", "127.0.0", "127.0.0.1.5", "127.0.0.256", "localhost.example", "10.0.0.1",
                      "::2", "localhost.", "127.1", "0x7f.1", "[::1]"}) {
        EXPECT_FALSE(isLoopbackHost(host)) << host;
    }
}

// A name that only /etc/hosts maps to this machine is still a name the resolver answers, so it
// is no loopback host.
TEST(ServiceOrigin, ANameThatResolvesToLoopbackIsNotLoopback) {
    std::ifstream hosts("/etc/hosts");
    std::string name;
    for (std::string line; name.empty() && std::getline(hosts, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string address, candidate;
        words >> address;
        if (!address.starts_with("127.") && address != "::1") continue;
        while (words >> candidate)
            if (candidate != "localhost") {
                name = candidate;
                break;
            }
    }
    if (name.empty()) GTEST_SKIP() << "/etc/hosts maps no other name to this machine";
    EXPECT_FALSE(isLoopbackHost(name)) << name;
    EXPECT_FALSE(chooseOrigin("http://" + name + ":8080", kBuiltIn).url) << name;
}

TEST(ServiceOrigin, IsChosenOncePerProcess) {
    {
        scrivlet::testing::ScopedEnv env("SCRIVLET_PROXY_ORIGIN", "http://127.0.0.1:4000");
        resetOriginForTesting();
        EXPECT_EQ(origin()->text(), "http://127.0.0.1:4000");
    }
    {
        scrivlet::testing::ScopedEnv changed("SCRIVLET_PROXY_ORIGIN", "http://127.0.0.1:5000");
        EXPECT_EQ(origin()->text(), "http://127.0.0.1:4000");
    }
    {
        scrivlet::testing::ScopedEnv refused("SCRIVLET_PROXY_ORIGIN", "http://example.com");
        resetOriginForTesting();
        EXPECT_FALSE(origin().has_value());
    }
    resetOriginForTesting();
}

}  // namespace
}  // namespace scrivlet::Account
