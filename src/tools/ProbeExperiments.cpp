#include "tools/ProbeExperiments.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "core/formats/WriteResults.h"
#include "core/language/NoteText.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/SyntheticKeys.h"
#include "desktop/fields/TextWriter.h"
#include "platform/Clock.h"
#include "tools/CheckPrinter.h"
#include "tools/Report.h"

namespace scrivlet::DryRun {
namespace {

using platform::AXElement;
using tools::printLine;

void pause(double seconds) { platform::Clock::current().sleep(platform::Seconds(seconds)); }

std::string fieldValue(const Composer& composer) {
    return AX::string(elementOf(composer), platform::AXAttribute::value).value_or("");
}

// The write, or the error's description when it failed.
struct Attempt {
    std::optional<TextWriter::Result> result;
    std::string error;
};

Attempt attemptWrite(std::string_view text, const Composer& composer, const WriteTarget& target) {
    try {
        return {TextWriter::write(text, composer, std::nullopt, target), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, e.what()};
    }
}

std::string selectedCount(const std::optional<std::string>& selected) {
    return selected ? tools::charCount(*selected) + " chars" : "not reported";
}

}  // namespace

WriteTarget writeTarget(const platform::RunningApp& app) { return {app.pid, app.name.value_or("app")}; }

int selectAllTest(const ProbedField& field) {
    printLine(tools::rule());
    try {
        TextWriter::assertSafeToType(writeTarget(field.app));
    } catch (const std::exception&) {
        printLine("\u2717 " + tools::shown(field.askedName) + " is not frontmost");
        return 1;
    }
    printLine("EXPOSES AXSelectedText  " + std::string(tools::yesNo(ComposerLocator::exposesSelection(field.app.pid))));
    Keys::tap(Keys::Code::a, {.command = true});
    pause(0.2);

    auto mine = AX::string(elementOf(field.composer), platform::AXAttribute::selectedText);
    auto focused = platform::Accessibility::current()->focusedElement(AX::application(field.app.pid));
    std::optional<std::string> theirs;
    if (focused) theirs = AX::string(*focused, platform::AXAttribute::selectedText);

    const std::size_t draft = text::graphemeCount(field.composer.draft);
    printLine("DRAFT             " + std::to_string(draft) + " chars");
    printLine("SELECTED composer " + selectedCount(mine));
    printLine("SELECTED focused  " + selectedCount(theirs) + "  role=" + (focused ? tools::shown(AX::role(*focused)) : "-"));
    if (const auto& judged = mine ? mine : theirs) {
        const std::size_t covered = text::graphemeCount(*judged);
        if (covered < draft)
            printLine("\u274C one Ctrl+A covers only " + std::to_string(covered) + " of " + std::to_string(draft) +
                      " chars \u2014 a paste replaces part and leaves the rest");
        else
            printLine("\u2705 one Ctrl+A covers the draft \u2014 a paste will replace it");
        printLine("   selected head: " + tools::debugForm(tools::cut(*judged, 60)));
    }
    printLine(tools::rule());
    return 0;
}

int compareFlavours(const ProbedField& field) {
    struct Flavour {
        std::string_view label;
        bool rich;
        std::string_view text;
    };
    static constexpr Flavour kFlavours[] = {
        {"plain single line", false, "PLAIN replacement line"},
        {"plain multi line", false, "PLAIN one\n\nPLAIN two"},
        {"rich multi block", true, "## RICH heading\n\n- RICH one\n- RICH two"},
    };
    const WriteTarget target = writeTarget(field.app);
    printLine(tools::rule());
    for (const auto& flavour : kFlavours) {
        Composer copy = field.composer;
        copy.wantsRichText = flavour.rich;
        const std::string label = tools::padded(flavour.label, 18);
        if (auto attempt = attemptWrite(flavour.text, copy, target); !attempt.result)
            printLine(label + " write threw: " + tools::shown(attempt.error));
        pause(0.9);
        const std::string value = fieldValue(field.composer);
        printLine(label + (text::contains(value, field.composer.draft) ? "\u274C original survived \u2014 this flavour ADDS"
                                                                       : "\u2705 original gone \u2014 this flavour REPLACES"));
        printLine("                   field now: " + tools::debugForm(tools::cut(value, 70)));
        TextWriter::revert(field.composer.draft, field.composer, target);
        pause(0.9);
    }
    printLine("original restored to: " + tools::debugForm(tools::cut(fieldValue(field.composer), 50)));
    printLine(tools::rule());
    return 0;
}

int writeLines(const ProbedField& field) {
    static constexpr std::string_view kText = "alpha one\n\nbeta two\n\ngamma three";
    const WriteTarget target = writeTarget(field.app);
    printLine(tools::rule());
    auto attempt = attemptWrite(kText, field.composer, target);
    if (!attempt.result) {
        printLine("WRITE  \u2717 " + tools::shown(attempt.error));
        printLine(tools::rule());
        return 0;
    }
    pause(0.9);
    ComposerLocator locator(false);
    const auto again = locator.locate(field.app.pid, field.profile);
    const std::string landed = again ? again->draft : "";
    printLine("SENT     " + tools::debugForm(kText));
    printLine("LANDED   " + tools::debugForm(landed));
    printLine("via " + std::string(TextWriter::strategyName(attempt.result->strategy)) + "  \u00B7  blank lines sent 2, landed " +
              std::to_string(notetext::occurrences(landed, "\n\n")) + "  \u00B7  newlines landed " +
              std::to_string(notetext::occurrences(landed, "\n")));
    printLine(text::contains(landed, "\n\n") ? "\u2705 this app keeps paragraph breaks"
                                             : "\u274C this app flattens paragraph breaks on write");
    TextWriter::revert(attempt.result->before, field.composer, target);
    printLine(tools::rule());
    return 0;
}

bool writeCycle(const platform::RunningApp& app, const Composer& composer) {
    using namespace std::chrono;
    const auto unix = duration_cast<seconds>(platform::Clock::current().now().time_since_epoch()).count();
    const std::string marker = "WRITEBACK OK " + std::to_string(unix % 10000) + " \u2014 original restored next.";
    // The undo names the target too: when another application came forward during the pauses, the
    // undo must not select and paste over that application's field.
    const WriteTarget target = writeTarget(app);
    // The restore is judged against what the field held, never against the draft: a draft that
    // misread the field would make a wrong restore look right.
    const std::string before = TextWriter::readField(elementOf(composer), composer.readStrategy()).value_or("");
    auto attempt = attemptWrite(marker, composer, target);
    if (!attempt.result) {
        printLine("WRITE  \u2717 " + tools::shown(attempt.error));
        return false;
    }
    char line[128];
    std::snprintf(line, sizeof line, "WRITE  via %s in %.0fms \u2705", TextWriter::strategyName(attempt.result->strategy),
                  attempt.result->seconds * 1000);
    printLine(line);
    pause(0.9);
    TextWriter::revert(attempt.result->before, composer, target);
    pause(0.7);

    const std::string read = TextWriter::readField(elementOf(composer), composer.readStrategy()).value_or("");
    // Holding the draft is not enough: a revert that pasted beside the marker, or a draft that the
    // marker itself contains, still shows the marker.
    const bool restored = (text::contains(read, before) || text::trim(read) == text::trim(before)) &&
                          !text::contains(read, marker);
    printLine(std::string("RESTORE ") + (restored ? "\u2705" : "\u26A0\uFE0F") + "  field now: " +
              tools::debugForm(tools::cut(read, 60)));
    if (!restored) printLine("        expected: " + tools::debugForm(tools::cut(before, 60)));
    return restored;
}

int writeCycles(const ProbedField& field, const CommandLine::Args& args) {
    const long long asked = CommandLine::integerAfter(args, "--cycles").value_or(1);
    const long long cycles = asked >= 2 ? asked : 1;
    for (long long i = 1; i <= cycles; ++i) {
        if (asked > 1) printLine("\u2500\u2500 cycle " + std::to_string(i) + " of " + std::to_string(asked));
        if (!writeCycle(field.app, field.composer)) {
            printLine("\u2717 stopped at cycle " + std::to_string(i) + " \u2014 the field is not as it was, check it");
            printLine(tools::rule());
            return 1;
        }
    }
    printLine(tools::rule());
    return 0;
}

}  // namespace scrivlet::DryRun
