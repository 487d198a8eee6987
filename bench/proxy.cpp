// What the stand-in adds when it runs a model: a fake Messages server on 127.0.0.1 streams 400
// events, a millisecond apart, each carrying the moment it was written; the program's own HTTP
// client reads the same stream once from the fake directly and once through the stand-in, round
// after round in one run. Counters, in milliseconds: the first event's arrival after the request
// was sent, and each event's delay from its writing to its arrival, p50 and p95, direct and through
// the stand-in, and what the stand-in adds (the difference of the two).
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "StandIn.h"
#include "core/account/Http.h"

namespace {

using namespace scrivlet;
using Clock = std::chrono::steady_clock;

constexpr int kEvents = 400;
constexpr int kRounds = 20;
constexpr auto kGap = std::chrono::microseconds(1000);

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double quantile(std::vector<double> samples, double q) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, std::size_t(q * samples.size()))];
}

// Streams the events of one answer, each delta's text the steady clock's count when written.
class TimedUpstream {
public:
    TimedUpstream() {
        server_.set_tcp_nodelay(true);
        server_.Post("/v1/messages", [](const httplib::Request&, httplib::Response& res) {
            auto sent = std::make_shared<int>(-1);
            res.set_chunked_content_provider("text/event-stream", [sent](std::size_t, httplib::DataSink& sink) {
                std::string event;
                if (*sent == -1) {
                    event = proxy::events::messageStart() + proxy::events::blockStart();
                } else if (*sent < kEvents) {
                    std::this_thread::sleep_for(kGap);
                    event = proxy::events::delta(std::to_string(Clock::now().time_since_epoch().count()));
                } else {
                    event = proxy::events::blockStop() + proxy::events::messageDelta("end_turn") +
                            proxy::events::messageStop();
                    sink.write(event.data(), event.size());
                    sink.done();
                    return true;
                }
                ++*sent;
                return sink.write(event.data(), event.size());
            });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TimedUpstream() {
        server_.stop();
        thread_.join();
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

struct Timings {
    std::vector<double> first;  // request sent -> first delta read
    std::vector<double> event;  // delta written -> delta read
};

// Reads one stream with the program's HTTP client, noting when each delta arrived.
void readStream(const Http::Request& request, Timings& timings) {
    std::string buffer;
    const auto start = Clock::now();
    bool first = true;
    Http::Sink sink;
    sink.onData = [&](std::string_view bytes) {
        const auto now = Clock::now();
        buffer.append(bytes);
        for (auto end = buffer.find("\n\n"); end != std::string::npos; end = buffer.find("\n\n")) {
            const std::string event = buffer.substr(0, end);
            buffer.erase(0, end + 2);
            const auto at = event.find("\"text\":\"");
            if (event.find("text_delta") == std::string::npos || at == std::string::npos) continue;
            const long long written = std::stoll(event.substr(at + 8));
            if (first) timings.first.push_back(ms(now - start));
            first = false;
            timings.event.push_back(ms(now - Clock::time_point(Clock::duration(written))));
        }
        return true;
    };
    if (Http::perform(request, sink)) std::abort();
}

void BM_ProxyAddedLatency(benchmark::State& state) {
    Timings direct, proxied;
    for (auto _ : state) {
        TimedUpstream upstream;
        proxy::Options options;
        options.upstream.origin = upstream.origin();
        options.upstream.apiKey = "bench-key";
        proxy::StandIn standIn(options);
        standIn.start();
        const std::string token = standIn.registerInstall();

        const nlohmann::json body = {
            {"model", "claude-haiku-4-5"},
            {"max_tokens", 4096},
            {"stream", true},
            {"system", nlohmann::json::array({{{"type", "text"}, {"text", "Rewrite the draft."}}})},
            {"messages", nlohmann::json::array({{{"role", "user"}, {"content", "<draft>\nhello\n</draft>"}}})}};
        Http::Request toUpstream;
        toUpstream.method = "POST";
        toUpstream.url = upstream.origin() + "/v1/messages";
        toUpstream.headers = {{"Content-Type", "application/json"}, {"x-api-key", "bench-key"}};
        toUpstream.body = body.dump();
        Http::Request toProxy = toUpstream;
        toProxy.url = standIn.origin() + "/v1/rewrite";
        toProxy.headers = {{"Content-Type", "application/json"},
                           {"Authorization", "Bearer " + token},
                           {proxy::kSecretHeader, standIn.secret()}};

        for (int round = 0; round < kRounds; ++round) {
            readStream(toUpstream, direct);
            readStream(toProxy, proxied);
        }
        standIn.stop();
    }
    for (const double q : {0.5, 0.95}) {
        const std::string p = q == 0.5 ? "p50" : "p95";
        state.counters["first_direct_" + p + "_ms"] = quantile(direct.first, q);
        state.counters["first_proxy_" + p + "_ms"] = quantile(proxied.first, q);
        state.counters["first_added_" + p + "_ms"] = quantile(proxied.first, q) - quantile(direct.first, q);
        state.counters["event_direct_" + p + "_ms"] = quantile(direct.event, q);
        state.counters["event_proxy_" + p + "_ms"] = quantile(proxied.event, q);
        state.counters["event_added_" + p + "_ms"] = quantile(proxied.event, q) - quantile(direct.event, q);
    }
    state.counters["events"] = static_cast<double>(proxied.event.size());
}
BENCHMARK(BM_ProxyAddedLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
