#include "tools/PromptDumps.h"

#include <atomic>
#include <csignal>
#include <string>

#include "core/formats/RichText.h"
#include "core/prompts/PromptBlocks.h"
#include "core/text/Unicode.h"
#include "platform/MainQueue.h"
#include "platform/Pasteboard.h"
#include "tools/CheckPrinter.h"

namespace scrivlet::DryRun {
namespace {

std::atomic<bool> stopServing{false};
extern "C" void onStopSignal(int) { stopServing.store(true); }

// SIGINT and SIGTERM end the serving loop instead of the process, for as long as it is alive.
class StopSignals {
public:
    StopSignals() {
        stopServing.store(false);
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previousInt_);
        ::sigaction(SIGTERM, &action, &previousTerm_);
    }
    ~StopSignals() {
        ::sigaction(SIGINT, &previousInt_, nullptr);
        ::sigaction(SIGTERM, &previousTerm_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

}  // namespace

std::string expandedOrRaw(const std::string& text) {
    try {
        return Prompts::expandLocally(text);
    } catch (...) {
        return text;
    }
}

int dumpPrefix() {
    tools::printLine(expandedOrRaw(Prompts::systemPrefix()));
    return 0;
}

RewriteMode systemDumpMode(const CommandLine::Args& args) {
    if (CommandLine::has(args, "chat")) return RewriteMode::chat;
    if (CommandLine::has(args, "email")) return RewriteMode::email;
    if (CommandLine::has(args, "plain")) return RewriteMode::generic;
    return RewriteMode::aiPrompt;
}

int dumpSystem(const CommandLine::Args& args) {
    const std::string prompt =
        Prompts::system(systemDumpMode(args), ExpansionStyle::engineered, PromptTarget::conversational, false);
    tools::printLine(expandedOrRaw(prompt));
    return 0;
}

std::string_view stagedMarkdown() {
    static constexpr std::string_view markdown =
        "## Publishing call notes\n"
        "\n"
        "**Closed items**\n"
        "- Internal sign-off on 70/30 revenue split\n"
        "- Legal cleared the termination clause\n"
        "\n"
        "**Open items**\n"
        "- Marketing budget, needed before we can lock a launch date\n"
        "- Art team needs to know if key art should be 4K or 2K\n"
        "\n"
        "Next call: **the 14th**";
    return markdown;
}

int stageDocument() {
    const std::string markdown(stagedMarkdown());
    const std::string html = RichText::htmlBlocks(RichText::promoteLeadingTitle(markdown));
    auto pasteboard = platform::Pasteboard::current();
    pasteboard->clear();
    pasteboard->writeItems({{
        {std::string(platform::PasteboardType::html), platform::Bytes(html.begin(), html.end())},
        {std::string(platform::PasteboardType::plainText), platform::Bytes(markdown.begin(), markdown.end())},
    }});
    const std::int64_t ownWrite = pasteboard->changeCount();
    // Without a desktop there is no clipboard at all; the staged lines would claim otherwise.
    if (pasteboard->string(platform::PasteboardType::plainText) != markdown) {
        tools::printLine("\u2717 no clipboard to stage the document on");
        return 1;
    }
    tools::printLine("Staged on the clipboard, both flavours:");
    tools::printLine("  public.html        " + std::to_string(text::graphemeCount(html)) + " chars");
    tools::printLine("  public.utf8-plain-text  " + std::to_string(text::graphemeCount(markdown)) + " chars");
    tools::printLine("");
    tools::printLine("Now press Ctrl+V in Notion. Headings and bullets means the HTML flavour was honoured.");
    tools::printLine("Literal ## and - means it was ignored and the app took the plain text.");
    // On X11 the clipboard holds data only while its owner serves it, so stay until another
    // program (a clipboard manager included) takes it over, or the developer stops us.
    tools::printLine("(serving the clipboard until another program takes it, or Ctrl+C)");
    const StopSignals signals;
    while (!stopServing.load() && pasteboard->changeCount() == ownWrite)
        platform::MainQueue::current().runFor(platform::Seconds(0.1));
    return 0;
}

}  // namespace scrivlet::DryRun
