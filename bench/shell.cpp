// The shell's readers of outside input, and the trigger monitor's decision. A crash report's
// summary costs one parse of the report: reports of 64 KiB, 1 MiB and 8 MiB (the largest read)
// should take time in proportion. Every key of the session waits for the monitor's answer: a
// key-down handed to the panel's handler and a modifier change of the trigger should each cost
// well under a microsecond.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "desktop/shell/CrashReports.h"
#include "desktop/shell/HotkeyMonitor.h"
#include "platform/MainQueue.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace {

using namespace scrivlet;

// A report of about `bytes`: threads of 40 frames each, the crashed one last.
std::string report(std::size_t bytes) {
    nlohmann::json frames = nlohmann::json::array();
    for (int i = 0; i < 40; ++i)
        frames.push_back({{"imageIndex", i % 3}, {"imageOffset", 4096 + i}, {"symbol", "function_number_" + std::to_string(i)}});
    nlohmann::json body = {{"exception", {{"type", "EXC_BAD_ACCESS"}, {"signal", "SIGSEGV"}}},
                           {"usedImages", {{{"name", "libsystem"}}, {{"name", "Scrivlet"}}, {{"name", "libc"}}}},
                           {"threads", nlohmann::json::array()}};
    const std::string header = R"({"app_version":"2.1","os_version":"Debian 12","bug_type":"309"})";
    // Every thread dumps to the same length, and a comma joins it to the one before: the report's
    // size is counted, not dumped again for each thread added.
    const nlohmann::json thread = {{"frames", frames}};
    const std::size_t empty = header.size() + body.dump().size(), each = thread.dump().size() + 1;
    for (std::size_t size = empty; size < bytes; size += each) body["threads"].push_back(thread);
    body["faultingThread"] = body["threads"].size() - 1;
    return header + "\n" + body.dump();
}

void CrashSummary(benchmark::State& state) {
    const std::string text = report(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(CrashReports::summary(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(CrashSummary)->Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

platform::KeyEvent keyEvent(platform::KeyEvent::Kind kind, std::uint16_t code, std::uint64_t flags, std::string text) {
    platform::KeyEvent e;
    e.kind = kind;
    e.keyCode = code;
    e.flags = flags;
    e.text = std::move(text);
    return e;
}

void MonitorKeyDown(benchmark::State& state) {
    auto monitor = HotkeyMonitor::create(HotkeyMonitor::Trigger::doubleRightCommand, [] {});
    monitor->setCaptureHandler([](const TriggerKey& k) { return k.kind != TriggerKey::Kind::other; });
    monitor->setCapturesText(state.range(0) != 0);
    const auto letter = keyEvent(platform::KeyEvent::Kind::keyDown, 0, 0, "\u00e9");
    for (auto _ : state) benchmark::DoNotOptimize(monitor->handle(letter));
}
BENCHMARK(MonitorKeyDown)->Arg(0)->Arg(1);

void MonitorTriggerTaps(benchmark::State& state) {
    // Taps post to the main queue: a fixture queue that is emptied now and then.
    platform::fixture::FixtureEnvironment env;
    auto monitor = HotkeyMonitor::create(HotkeyMonitor::Trigger::doubleRightCommand, [] {});
    const auto press = keyEvent(platform::KeyEvent::Kind::flagsChanged, 54, platform::KeyFlag::command, "");
    const auto release = keyEvent(platform::KeyEvent::Kind::flagsChanged, 54, 0, "");
    std::size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(monitor->handle(press));
        benchmark::DoNotOptimize(monitor->handle(release));
        if (++n % 1024 == 0) {
            state.PauseTiming();
            env.runPending();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(MonitorTriggerTaps);

}  // namespace
