// The stand-in's config file: its settings, each bad line named by its number and left out, the
// flags and variables over it, and the program that starts on it with or without a model.
#include "ServiceConfig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "FakeUpstream.h"
#include "ProxyProgram.h"

namespace scrivlet::proxy {
namespace {

using nlohmann::json;

TEST(ServiceConfigFile, ReadsEachSettingAndNamesEveryLineItCannotUse) {
    const std::string text =
        "# the model on this machine\r\n"
        "upstream = http://127.0.0.1:11434\r\n"
        "\n"
        "   key-file=~/.config/Lumeno/model.key   \n"
        "model-map = claude-haiku-4-5=llama3:8b\n"
        "model-map\t=\tclaude-sonnet-5=qwen2.5:7b\n"
        "learn-model = llama3:8b\n"
        "connect-timeout = 4\n"
        "first-byte-timeout = 2.5\n"
        "upstrem = http://127.0.0.1:1\n"             // 10
        "upstream http://127.0.0.1:2\n"              // 11
        "upstream = ftp://models.lan\n"              // 12
        "first-byte-timeout = 30\n"                  // 13
        "model-map = llama3\n"                       // 14
        "learn-model = two words\n"                  // 15
        "key-file = model.key\n"                     // 16
        "api-key = sk-ant-secret-123\n"              // 17
        "connect-timeout =\n";                       // 18
    const ServiceConfig config = parseServiceConfig(text, "/home/ana");
    EXPECT_EQ(config.values.upstream, "http://127.0.0.1:11434");
    EXPECT_EQ(config.values.keyFile, "/home/ana/.config/Lumeno/model.key");
    EXPECT_EQ(config.values.modelMaps,
              (std::vector<std::string>{"claude-haiku-4-5=llama3:8b", "claude-sonnet-5=qwen2.5:7b"}));
    EXPECT_EQ(config.values.learnModel, "llama3:8b");
    EXPECT_EQ(config.values.connectSeconds, "4");
    EXPECT_EQ(config.values.firstByteSeconds, "2.5");
    const std::vector<std::string> problems = {
        "line 10: no such setting: upstrem",
        "line 11: not a setting (key = value): upstream http://127.0.0.1:2",
        "line 12: upstream takes an http or https origin, not ftp://models.lan",
        "line 13: first-byte-timeout takes seconds, more than 0 and at most 25",
        "line 14: model-map takes FROM=TO, two model names without spaces, not llama3",
        "line 15: learn-model takes a model name without spaces",
        "line 16: key-file takes an absolute path (or one starting with ~/)",
        "line 17: the key does not go in this file: put it alone in a file only you may read (chmod 600) and name "
        "that file with key-file",
        "line 18: connect-timeout has no value",
    };
    EXPECT_EQ(config.problems, problems);
}

// A key pasted into the file, under any name or none: the line is named by its number, never
// quoted, and nothing of it is taken as a setting.
TEST(ServiceConfigFile, ALineThatMayHoldAKeyIsNamedByItsNumberAlone) {
    const std::string key = "sk-ant-api03-Zq7xW9vLm2KpR4tYb8NcD1fGh5JsA0eUoI3-END";
    const std::string advice =
        "line 1: the key does not go in this file: put it alone in a file only you may read (chmod 600) and name "
        "that file with key-file";
    const std::string lines[] = {
        key,
        "key: " + key,
        "upstream = " + key,
        "ANTHROPIC_API_KEY=" + key,
        "Api_Key = not-a-key-shape",
        "token = abc",
        "learn-model = " + key,
        "model-map = claude-haiku-4-5=" + key,
        "3f9a1c7e5b2d4f6a8c0e1b3d5f7a9c2e4b6d8f0a",  // a bare hex secret of 40 characters
        "\xEF\xBB\xBF" + key,
    };
    for (const auto& line : lines) {
        const ServiceConfig config = parseServiceConfig(line + "\n", "/home/ana");
        EXPECT_EQ(config.problems, std::vector<std::string>{advice}) << line;
        EXPECT_FALSE(config.values.upstream || config.values.learnModel || !config.values.modelMaps.empty()) << line;
    }
    // Model names and addresses are not taken for keys.
    const ServiceConfig plain = parseServiceConfig(
        "\xEF\xBB\xBFupstream = http://127.0.0.1:11434\nmodel-map = claude-sonnet-4-5-20250929=qwen2.5-coder:32b-instruct\n"
        "learn-model = risk-free-model\n",
        "/home/ana");
    EXPECT_EQ(plain.problems, std::vector<std::string>{});
    EXPECT_EQ(plain.values.upstream, "http://127.0.0.1:11434");
    EXPECT_EQ(plain.values.learnModel, "risk-free-model");
}

TEST(ServiceConfigFile, FlagsAndVariablesWinOverTheFile) {
    ServiceConfig config;
    config.found = true;
    config.values.upstream = "http://127.0.0.1:1";
    config.values.keyFile = "/file.key";
    config.values.modelMaps = {"a=from-file", "b=from-file"};
    config.values.learnModel = "file-model";
    config.values.connectSeconds = "3";
    UpstreamFlags flags;
    flags.modelMaps = {"a=from-flag"};
    flags.learnModel = "flag-model";
    const auto none = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    const auto variables = [](const char* name) -> std::optional<std::string> { return std::string(name) + "-value"; };

    const UpstreamFlags fromFile = withConfig(flags, config, none);
    EXPECT_EQ(fromFile.upstream, "http://127.0.0.1:1");
    EXPECT_EQ(fromFile.keyFile, "/file.key");
    EXPECT_EQ(fromFile.learnModel, "flag-model");
    EXPECT_EQ(fromFile.connectSeconds, "3");
    // Applied in order, the flag's map of "a" is the one that holds.
    EXPECT_EQ(fromFile.modelMaps, (std::vector<std::string>{"a=from-file", "b=from-file", "a=from-flag"}));
    // A variable that names the upstream or the key hides the file's, so chooseUpstream reads it.
    const UpstreamFlags underVariables = withConfig({}, config, variables);
    EXPECT_EQ(underVariables.upstream, std::nullopt);
    EXPECT_EQ(underVariables.keyFile, std::nullopt);
    UpstreamFlags flagged;
    flagged.upstream = "http://127.0.0.1:2";
    flagged.keyFile = "/flag.key";
    const UpstreamFlags underFlags = withConfig(flagged, config, variables);
    EXPECT_EQ(underFlags.upstream, "http://127.0.0.1:2");
    EXPECT_EQ(underFlags.keyFile, "/flag.key");
}

// The program on a config file: what its answers say about the model, and what it printed.
struct Started {
    std::string header;
    std::string reason;  // why it echoes, as the program reads it
    std::string err;
    std::size_t modelRequests = 0;
};
// `make`, when given, lays the file at the path instead of writing `config` there.
Started startOn(testing::FakeUpstream& model, const std::string& config, const std::vector<std::string>& extra,
                const std::function<void(const std::string& path)>& make = {}) {
    testing::TempDir dir;
    const std::string path = (dir / "service.conf").string();
    if (make) make(path);
    else std::ofstream(path) << config;
    const std::size_t before = model.requests().size();
    std::vector<std::string> args = {"--port", "0", "--state", ":memory:", "--config", path};
    args.insert(args.end(), extra.begin(), extra.end());
    ProxyProgram proxy(dir, args, {});
    Started out;
    const std::string origin = proxy.origin();
    if (!origin.empty()) {
        httplib::Client client(origin);
        client.set_default_headers({{kSecretHeader, proxy.secret()}});
        const auto install = client.Post("/v1/install", "", "text/plain");
        const std::string token = json::parse(install->body)["token"];
        const json rewrite = {{"model", "claude-haiku-4-5"},
                              {"system", json::array({{{"type", "text"}, {"text", "Rewrite."}}})},
                              {"messages", json::array({{{"role", "user"}, {"content", "hi"}}})}};
        const auto res = client.Post("/v1/rewrite", {{"Authorization", "Bearer " + token}}, rewrite.dump(), "application/json");
        out.header = res ? res->get_header_value("X-Scrivlet-Model") : "(no answer)";
        out.reason = res ? res->get_header_value("X-Scrivlet-Echo-Reason") : "";
    }
    proxy.stop();
    out.err = proxy.err();
    out.modelRequests = model.requests().size() - before;
    return out;
}

TEST(ProxyProgramConfig, RunsTheModelTheFileNamesAndEchoesSayingWhyWhenItCannot) {
    testing::FakeUpstream model;
    testing::TempDir keys;
    const std::string openKey = (keys / "open.key").string();
    std::ofstream(openKey) << "sk-file-key\n";
    ::chmod(openKey.c_str(), 0644);
    struct Case {
        const char* name;
        std::string config;
        std::vector<std::string> flags;
        const char* header;
        std::vector<std::string> said;  // parts of its stderr
        std::string reason = {};        // after the file's path, in the echo's reason
    };
    const std::string upstream = "upstream = " + model.origin() + "\n";
    const Case cases[] = {
        {"a model", "# local\n" + upstream, {}, "model", {"run on the model at " + model.origin()}},
        {"a bad line", "upstream = nowhere\n" + upstream, {}, "model", {"service.conf line 1: upstream takes an http"}},
        {"a missing key file", upstream + "key-file = /nonexistent/model.key\n", {}, "echo",
         {"the key file /nonexistent/model.key cannot be read", "its model settings are left out",
          "no model is configured", "or name one in "},
         " line 2: the key file /nonexistent/model.key cannot be read: No such file or directory"},
        {"a key file others may read", upstream + "key-file = " + openKey + "\n", {}, "echo",
         {"is open to group or others (mode 0644)", "its model settings are left out"},
         " line 2: the key file " + openKey + " is open to group or others (mode 0644): chmod 600 it"},
        {"a flag over the file", upstream, {"--upstream", "http://127.0.0.1:9"}, "model", {"run on the model at http://127.0.0.1:9"}},
        {"a pasted key", "sk-file-key-pasted\nupstream = sk-file-key\n" + upstream, {}, "model",
         {"service.conf line 1: the key does not go in this file", "service.conf line 2: the key does not go in this file"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Started started = startOn(model, c.config, c.flags);
        EXPECT_EQ(started.header, c.header) << started.err;
        EXPECT_EQ(started.modelRequests, c.header == std::string("model") && c.flags.empty() ? 1u : 0u);
        for (const auto& part : c.said) EXPECT_NE(started.err.find(part), std::string::npos) << part << "\n" << started.err;
        EXPECT_EQ(started.err.find("sk-file-key"), std::string::npos) << started.err;
        if (c.reason.empty()) {
            EXPECT_EQ(started.reason, "");
        } else {
            EXPECT_NE(started.reason.find("service.conf" + c.reason), std::string::npos) << started.reason;
        }
    }
}

// Files that are no config file, or one written in another's way: the stand-in starts at once all
// the same (a named pipe held the start in open() before), and says which file and what is wrong.
TEST(ProxyProgramConfig, AFileItCannotUseIsNamedWithWhatIsWrongAndTheStartGoesOn) {
    testing::FakeUpstream model;
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        const char* header;
        std::string said;  // after the file's path
    };
    const auto write = [](std::string text) {
        return [text](const std::string& path) { std::ofstream(path) << text; };
    };
    const Case cases[] = {
        {"a named pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "echo",
         " is a named pipe, not a file of settings, so not read"},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }, "echo",
         " is a folder, not a file of settings, so not read"},
        {"a link to a device", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }, "echo",
         " is a device, not a file of settings, so not read"},
        {"a byte-order mark", write("\xEF\xBB\xBFupstream = " + model.origin() + "\n"), "model", ""},
        {"the API's address", write("upstream = " + model.origin() + "/v1\n"), "model", ""},
        {"the messages address", write("upstream = " + model.origin() + "/v1/messages/\n"), "model", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Started started = startOn(model, "", {}, c.make);
        EXPECT_EQ(started.header, c.header) << started.err;
        EXPECT_EQ(started.modelRequests, c.header == std::string("model") ? 1u : 0u) << started.err;
        if (!c.said.empty()) {
            EXPECT_NE(started.err.find("service.conf" + c.said), std::string::npos) << started.err;
        } else {
            EXPECT_EQ(started.err.find("service.conf line"), std::string::npos) << started.err;
        }
        EXPECT_EQ(started.err.find("No such file"), std::string::npos) << started.err;
    }
}

}  // namespace
}  // namespace scrivlet::proxy
