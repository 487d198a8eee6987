// The window numbers of Konsole's "/Windows" object, as its introspection lists them.
#include "backends/x11/KonsoleTabs.h"

#include <gtest/gtest.h>

namespace scrivlet::x11 {
namespace {

TEST(KonsoleTabs, WindowNumbersFromTheIntrospection) {
    struct Case {
        const char* name;
        std::string xml;
        std::vector<int> want;
    };
    // Leaves the outer node open so that each case can add children and close it. The head has
    // name attributes of its own, on the interface, method and arg, and the "no window" case shows
    // that they don't count.
    const std::string head = R"(<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN">
<node><interface name="org.freedesktop.DBus.Introspectable"><method name="Introspect"><arg name="xml_data" type="s" direction="out"/></method></interface>)";
    std::string many = head;
    for (int i = 1; i <= 100; ++i) many += "<node name=\"" + std::to_string(i) + "\"/>";
    // Numbers come back in listing order, gaps kept. In the rejected names, 0 and -2 are numbers
    // but below 1, and the final 4 is cut off before its closing quote, so it must not be taken
    // either.
    const std::vector<Case> cases = {
        {"one window", head + R"(<node name="1"/></node>)", {1}},
        {"two windows", head + R"(<node name="1"/><node name="3"/></node>)", {1, 3}},
        {"no window", head + "</node>", {}},
        {"names that are no window number", head + R"(<node name="x"/><node name="0"/><node name="-2"/><node name="4)", {}},
        {"at most 64", many + "</node>", [] {
             // Of the 100 nodes listed, the first 64 are wanted.
             std::vector<int> v;
             for (int i = 1; i <= 64; ++i) v.push_back(i);
             return v;
         }()},
    };
    for (const auto& c : cases) EXPECT_EQ(konsoleWindowNumbers(c.xml), c.want) << c.name;
}

}  // namespace
}  // namespace scrivlet::x11
