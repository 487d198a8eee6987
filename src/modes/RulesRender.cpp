/*
 * Renders the rules editor to a PNG, either posed with sample personal rules or as the team pane.
 * `posedRulesEditor` installs the sample, builds the editor and applies the flags to its model;
 * `rules` writes the result, while `team` builds its own editor and sets no sample. Both make the
 * `OffscreenRender` first because widgets need an application, and any other caller of
 * `posedRulesEditor` must have one too.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>

#include "core/account/Team.h"
#include "core/prompts/Rules.h"
#include "modes/OffscreenRender.h"
#include "modes/Renders.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/rules/RulesEditor.h"

namespace scrivlet::modes::renders {
namespace {

std::vector<Rule> sampleRules(bool many) {
    std::vector<Rule> out;
    auto add = [&](const char* text, const char* app) { out.push_back(Rule::make(text, app)); };
    add("Use British spelling", "");
    add("Never use emoji", "");
    add("End emails with \u201cBest,\u201d and my first name", "Mail");
    add("Open with \u201cHello\u201d and their name", "Mail");
    add("Open with \u201cHello\u201d and their name", "Gmail");
    add("Open with \u201cHello\u201d and their name", "Outlook");
    add("Lead with the ask", "Slack");
    add("Turn three or more points into bullet points", "Slack");
    add("Keep it casual and short, like a text message", "WhatsApp");
    add("Ask for sources", "ChatGPT");
    // Raises the list from ten rules to eighteen, the added eight sharing one text under different
    // apps.
    if (many)
        for (const char* app : {"Messenger", "Discord", "Telegram", "LinkedIn", "Linear", "Figma", "Superhuman", "Basecamp"})
            add("Keep it short", app);
    return out;
}

// Lets the team's rules, loading on a worker, reach the editor before it is drawn.
void settle(double seconds) {
    // Events are pumped by hand since no event loop runs here: 0.5 gives 500 ms, in turns of up to
    // 20 ms. The full time is spent even if the rules arrive early.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(seconds * 1000)) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

std::shared_ptr<rules::RulesEditor> posedRulesEditor(const CommandLine::Args& args) {
    const bool empty = CommandLine::has(args, "--empty");
    // Set before the editor is created, so it is built with the sample in place.
    PersonalRules::setPreview(empty ? std::vector<Rule>{} : sampleRules(CommandLine::has(args, "--many")));
    auto editor = rules::RulesEditor::create();
    editor->setEmbedded(true);
    editor->pane();
    if (const auto label = CommandLine::valueAfter(args, "--tab")) editor->model().pickTab(*label);
    if (CommandLine::has(args, "--team-list")) editor->showTeamList();
    // With no rows, as an empty list can give, the flag is ignored; `front` needs at least one.
    if (CommandLine::has(args, "--editing"))
        if (const auto rows = editor->model().currentRows(); !rows.empty()) editor->model().beginEditing(rows.front());
    if (Account::onTeam()) {
        settle(0.5);
        // Asked for again after the wait, now that the team's rules may have arrived.
        editor->pane();
    }
    return editor;
}

int rules(const CommandLine::Args& args) {
    OffscreenRender render(args, "--render-rules");
    const auto editor = posedRulesEditor(args);
    return render.write(*editor->pane(), std::nullopt, "rules");
}

int team(const CommandLine::Args& args) {
    OffscreenRender render(args, "--render-team");
    const auto editor = rules::RulesEditor::create();
    editor->setEmbedded(true);
    // 620 x 520, except that the editor never draws narrower than its own fixed width: a narrower
    // picture would cut its rows off at the right.
    QWidget* pane = editor->pane();
    return render.write(*pane, QSize(std::max(620, pane->minimumWidth()), 520), "team");
}

}  // namespace scrivlet::modes::renders
