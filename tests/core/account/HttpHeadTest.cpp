/*
 * Feeds a scripted run of response head lines through one Http::Head, then checks the end-of-block
 * answer for each line and the headers that remain.
 */
#include <gtest/gtest.h>

#include "core/account/Http.h"

namespace scrivlet {
namespace {

// The head lines as the HTTP library hands them over: an interim answer, then the final one.
TEST(HttpHead, TheFinalBlockKeepsItsHeadersLowerCasedAndTrimmed) {
    Http::Head head;
    const std::vector<std::pair<std::string, bool>> lines{
        {"HTTP/1.1 100 Continue\r\n", false},
        {"X-Interim: dropped\r\n", false},
        {"\r\n", true},
        {"HTTP/1.1 200 OK\r\n", false},
        {"Content-Type:  text/event-stream \t\r\n", false},
        {"no colon here\r\n", false},
        {": no name\r\n", false},
        {"Retry-After:\r\n", false},
        {"X-Request-Id: a:b\n", false},
        {"\r\n", true},
    };
    for (const auto& [line, ends] : lines) EXPECT_EQ(Http::takeHeadLine(head, line), ends) << line;
    // Content-Type, Retry-After (with an empty value) and X-Request-Id remain. Lines without a
    // colon or without a name are skipped without ending the block.
    ASSERT_EQ(head.headers.size(), 3u);
    EXPECT_EQ(head.headers[0].name, "content-type");
    EXPECT_EQ(head.headers[0].value, "text/event-stream");
    EXPECT_EQ(head.headers[1].name, "retry-after");
    EXPECT_EQ(head.headers[1].value, "");
    // Lookup ignores case, and only the first colon splits name from value.
    EXPECT_EQ(Http::headerValue(head.headers, "X-REQUEST-ID"), "a:b");
    EXPECT_FALSE(Http::headerValue(head.headers, "x-interim"));
}

}  // namespace
}  // namespace scrivlet
