/*
 * Runs two fixed tables through the program's classifiers and prints expected against found. Each
 * runner walks its rows once, asks AISurfaces or AppProfiles for an answer, counts the rows that
 * agree and turns the count into the score line and the exit code. The overloads without a
 * parameter pass the built-in fixture to the ones that take a table.
 */
#include "tools/ResolutionTables.h"

#include "core/foundation/AISurfaces.h"
#include "core/foundation/AppProfiles.h"
#include "core/text/Strings.h"
#include "tools/CheckPrinter.h"
#include "tools/Report.h"

namespace scrivlet::DryRun {
namespace {

using tools::padded;
using tools::rule;

std::string verdict(bool right) { return right ? "\u2705" : "\u274C"; }

// The leading line feed leaves a blank line between the table and the score, as in "21/21 correct"
// under the last host row.
std::string score(std::size_t right, std::size_t total) {
    return "\n" + std::to_string(right) + "/" + std::to_string(total) + " correct";
}

}  // namespace

// The rows are built on the first call and live until the program ends, so the reference stays
// valid. The last four expect no match; two of them are google.com subdomains, like some of the AI
// rows, so a matcher that took the whole domain would fail here.
const std::vector<HostRow>& hostFixture() {
    // Each AI site under the host the site table lists it by; "quillmint.ai" is listed nowhere.
    static const std::vector<HostRow> rows = {
        {"flow.google", true, "video tool; title is localised and unguessable"},
        {"sora.com", true, "video"},
        {"notebooklm.google.com", true, "grounded in the user's own documents"},
        {"bolt.new", true, "builds running UI"},
        {"gemini.google.com", true, ""},
        {"labs.google", true, ""},
        {"chatgpt.com", true, ""},
        {"claude.ai", true, ""},
        {"perplexity.ai", true, ""},
        {"quillmint.ai", true, ".ai TLD heuristic catches the long tail"},
        {"v0.dev", true, ""},
        {"emergent.sh", true, "builder"},
        {"replit.com", true, "builder"},
        {"lovable.dev", true, "builder"},
        {"base44.com", true, "builder"},
        {"firebase.studio", true, "builder"},
        {"midjourney.com", true, "flag-parameterised"},
        {"mail.google.com", false, "should be Email, not prompt"},
        {"docs.google.com", false, ""},
        {"github.com", false, ""},
        {"miro.com", false, ""},
    };
    return rows;
}

// Nine titles expect a specific mode and the last three expect generic, so a resolution that sees
// a signal in every browser title loses points too.
const std::vector<TitleRow>& titleFixture() {
    using M = RewriteMode;
    // The address and the repository path hold none of the words the title signals look for.
    static const std::vector<TitleRow> rows = {
        {"ChatGPT - Google Chrome", M::aiPrompt},
        {"Claude - Google Chrome", M::aiPrompt},
        {"Gemini - Google Chrome", M::aiPrompt},
        {"Perplexity - Google Chrome", M::aiPrompt},
        {"Grok - Google Chrome", M::aiPrompt},
        {"Midjourney - Google Chrome", M::aiPrompt},
        {"Inbox (12) - sam.rivera@example.com - Gmail - Google Chrome", M::email},
        {"Harbor Kit Slack - Google Chrome", M::chat},
        {"WhatsApp - Google Chrome", M::chat},
        {"Prototype Roadmap 2026 - Miro - Google Chrome", M::generic},
        {"GitHub - harborkit/field-notes - Google Chrome", M::generic},
        {"New Tab - Google Chrome", M::generic},
    };
    return rows;
}

int hosts(const std::vector<HostRow>& rows) {
    tools::printLine(padded("HOST", 26) + " " + padded("AI?", 5) + " " + padded("NAME / KIND", 26) + " NOTE");
    tools::printLine(rule(96));
    std::size_t right = 0;
    for (const HostRow& row : rows) {
        const auto site = AISurfaces::match(row.host);
        // Whether a site was found is compared, not which one: the name and kind are printed for
        // the reader, and a host matched to the wrong AI site still counts as right.
        const bool ok = site.has_value() == row.expectsAI;
        if (ok) ++right;
        const std::string found = site ? site->name + " / " + std::string(name(site->kind)) : "\u2014";
        tools::printLine(padded(row.host, 26) + " " + padded(row.expectsAI ? "yes" : "no", 5) + " " +
                         padded(found, 26) + " " + verdict(ok) + " " + row.note);
    }
    // These hosts are listed for information and do not enter the score. The set hands them over
    // sorted and without duplicates.
    const std::set<std::string> taught = AISurfaces::taughtHosts();
    if (!taught.empty())
        tools::printLine("\ntaught on this computer: " +
                         text::join(std::vector<std::string>(taught.begin(), taught.end()), ", "));
    tools::printLine(score(right, rows.size()));
    // An empty table gives 0 of 0 and so answers 0.
    return right == rows.size() ? 0 : 1;
}

int hosts() { return hosts(hostFixture()); }

int titles(const std::vector<TitleRow>& rows) {
    tools::printLine(padded("WINDOW TITLE", 56) + " " + padded("EXPECTED", 11) + " " + padded("GOT", 11) + " ");
    tools::printLine(rule(92));
    std::size_t right = 0;
    for (const TitleRow& row : rows) {
        // No process: no address bar can be read, so the title alone decides.
        const AppProfile profile = AppProfiles::resolve("com.google.Chrome", row.title, std::nullopt);
        const bool ok = profile.mode == row.expected;
        if (ok) ++right;
        // The title is cut for display after the full one has been resolved. The Inbox row has 59
        // characters and loses its last three here; without the cut its other columns would shift
        // to the right.
        tools::printLine(padded(tools::cut(row.title, 56), 56) + " " + padded(rawValue(row.expected), 11) + " " +
                         padded(rawValue(profile.mode), 11) + " " + verdict(ok));
    }
    tools::printLine(score(right, rows.size()));
    return right == rows.size() ? 0 : 1;
}

int titles() { return titles(titleFixture()); }

}  // namespace scrivlet::DryRun
