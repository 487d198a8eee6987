/*
 * Plays a server's event stream into a LineStream by hand and checks that a consumer attached late
 * still gets the lot. The calling thread delivers three lines, starts a reader thread that
 * attaches through body, then delivers two more and completes the stream. The consumer's callbacks
 * gather lines under a mutex and signal the end through a semaphore. Once the reader has joined,
 * the lines are reduced to their text pieces, joined and compared.
 */
#include "tools/StreamTest.h"

#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/BoundedJson.h"
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "core/session/LineStream.h"
#include "core/text/Unicode.h"
#include "tools/CheckPrinter.h"

namespace scrivlet::tools::StreamTest {
namespace {

// Delivered before any consumer exists, so the stream has to hold them. They include the opening
// word, whose loss would show in the text as well as in the count.
constexpr const char* kEarlyLines[] = {
    "data: {\"type\":\"message_start\"}\n",
    "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"Explain \"}}\n",
    "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"what this \"}}\n",
};
constexpr const char* kLateLines[] = {
    "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"regex does\"}}\n",
    "data: {\"type\":\"message_stop\"}\n",
};
constexpr std::string_view kExpected = "Explain what this regex does";

// The text piece of a content event line, or nothing for any other line.
std::string pieceOf(std::string_view line) {
    // The prefix is five characters long; the space after it is trimmed away before parsing.
    if (!line.starts_with("data:")) return {};
    const auto payload = text::trim(line.substr(5), text::TrimSet::spacesAndTabs);
    const auto event = platform::parseJson(payload);
    if (event.is_discarded() || !event.is_object()) return {};
    const auto type = event.find("type");
    // The start and stop events end here: they count as delivered lines but add no text.
    if (type == event.end() || *type != "content_block_delta") return {};
    const auto delta = event.find("delta");
    if (delta == event.end() || !delta->is_object()) return {};
    const auto piece = delta->find("text");
    if (piece == delta->end() || !piece->is_string()) return {};
    return piece->get<std::string>();
}

}  // namespace

std::int32_t run() {
    int failures = 0;
    std::binary_semaphore ended(0);
    std::mutex collectedLock;
    std::vector<std::string> collected;

    // A placeholder address that is never contacted: the stream is never started.
    Http::Request request{"https://stream-test.invalid/v1/rewrite", "POST", {}, std::nullopt, 60};
    auto stream = LineStream::make(request, 5);
    stream->receivedResponse({200, {}});
    for (const char* line : kEarlyLines) stream->receivedData(line);

    // Attaching runs alongside the late deliveries below, so a late line may arrive before or
    // after it. The expected result is the same in both cases.
    std::thread reader([&] {
        LineStream::Consumer consumer;
        consumer.line = [&](std::string line) {
            std::lock_guard lock(collectedLock);
            collected.push_back(std::move(line));
        };
        consumer.end = [&](std::optional<ClientError> failure) {
            // Signals a clean end only. After a failure the wait below runs its full five seconds,
            // and the checks then judge whatever was collected.
            if (!failure) ended.release();
        };
        stream->body(std::move(consumer));
    });
    for (const char* line : kLateLines) stream->receivedData(line);
    stream->completed(std::nullopt);

    (void)ended.try_acquire_for(std::chrono::seconds(5));
    // The callbacks hold the list, its lock and the semaphore by reference, so the reader must
    // finish before they go out of scope. Destroying a thread that is still joinable would also
    // terminate the program.
    reader.join();

    std::vector<std::string> lines;
    {
        std::lock_guard lock(collectedLock);
        lines = collected;
    }
    std::string body;
    for (const auto& line : lines) body += pieceOf(line);

    printLine("\n  lines delivered: " + std::to_string(lines.size()) + "   reassembled: \"" + body + "\"\n");
    // Three early lines and two late ones make five. If the early ones were dropped, two would
    // remain and the text would be just "regex does".
    check("every line survives, including those sent before body() attached", lines.size() == 5,
          "got " + std::to_string(lines.size()) + " of 5", failures);
    check("the opening word is not lost", body.starts_with("Explain "),
          "got \"" + std::string(text::graphemePrefix(body, 24)) + "\"", failures);
    check("the whole body reassembles in order", body == kExpected, "got \"" + body + "\"", failures);
    printLine(failures == 0 ? "\n\u2713 all checks passed\n"
                            : "\n\u2717 " + std::to_string(failures) + " check(s) failed\n");
    return failures == 0 ? 0 : 1;
}

}  // namespace scrivlet::tools::StreamTest
