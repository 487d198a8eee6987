/*
 * Exercises the standing rules and the prompt's wording on small lists built in place, reporting
 * each result through the caller's check with a name, a verdict and a detail to print. The
 * grouping and quiz sections work on local values. The rename section puts its list into the
 * PersonalRules preview, edits it there and reads the result back through current and the personal
 * block, so its steps depend on their order. The entry point at the end runs the sections and
 * restores the preview before the prompt is examined.
 */
#include "tools/RulesChecks.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/prompts/PromptBlocks.h"
#include "core/prompts/RuleGroups.h"
#include "core/prompts/Rules.h"
#include "core/prompts/RulesQuiz.h"
#include "core/text/Strings.h"
#include "core/text/TextOps.h"
#include "tools/PromptDumps.h"

namespace scrivlet::GuardChecks {
namespace {

using Strings = std::vector<std::string>;
using Kind = RuleEdit::Outcome::Kind;

bool has(const Strings& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

Strings labels(const std::vector<RuleRow>& rows) {
    Strings out;
    for (const auto& row : rows) out.push_back(row.label);
    return out;
}

Strings labels(const std::vector<RuleTab>& tabs) {
    Strings out;
    for (const auto& tab : tabs) out.push_back(tab.label);
    return out;
}

// Counts matches that do not overlap by resuming after the end of each one. The needle must not be
// empty, since an empty one would be found at the same place for ever.
std::size_t count(std::string_view text, std::string_view needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

// The whole file, or none when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as stored, with no translation of line ends on Windows.
    std::ifstream in(path, std::ios::binary);
    // None is kept apart from an empty string: the caller skips its check on the first, while an
    // empty file would be searched and fail.
    if (!in) return std::nullopt;
    std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return body;
}

// An expansion that throws gives an empty text, so a check that looks for a sentence in it fails
// by name and the run goes on.
std::string expandedOrEmpty(const std::string& text) {
    try {
        return Prompts::expandLocally(text);
    } catch (...) {
        return {};
    }
}

void rowsAndTabs(const tools::Check& check) {
    std::vector<Rule> list;
    // The expectations below need the first category to be Email, with Gmail and at least one
    // other app in it but not Slack.
    const Strings& email = RuleCategories::all().front().apps;
    for (const auto& app : email) list.push_back(Rule::make("Open with Hello and their name", app));
    // Differs from the email copies in the case of its first letter and by a trailing space, yet
    // has to land in the same row.
    list.push_back(Rule::make("open with hello and their name ", "Slack"));
    list.push_back(Rule::make("Ask for sources", "Gmail"));
    list.push_back(Rule::make("Ask for sources", "Slack"));
    list.push_back(Rule::make("Never use emoji", ""));
    list.push_back(Rule::make("No hashtags", "LinkedIn"));
    const auto categories = RuleCategories::narrowed(std::nullopt);
    const auto rows = RuleGroups::rows(list, categories);
    const auto tabs = RuleGroups::tabs(list, std::nullopt);

    // The list holds email.size() + 5 rules but four distinct wordings, hence four rows. The first
    // gathers the email copies and Slack's, so it carries email.size() + 1 ids. The size is tested
    // first, which keeps rows[0] from being read in an empty result.
    check("rules: the same words in every email app are one row, labelled Email (and the app left over after it)",
          rows.size() == 4 && rows[0].label == "Email, Slack" && rows[0].ids.size() == email.size() + 1,
          text::join(labels(rows), " | "));
    // A missing row becomes an empty label here and below, so the check fails instead of reading
    // past the end.
    const std::string second = rows.size() > 1 ? rows[1].label : "";
    check("rules: a rule in only some of a category's apps names those apps", second == "Gmail, Slack", second);
    const std::string third = rows.size() > 2 ? rows[2].label : "";
    check("rules: an every-app rule is labelled Every app", third == "Every app", third);

    // The expected list takes its middle part from the categories themselves, so a new category
    // needs no change here. LinkedIn comes last as an app with a rule that no category is expected
    // to hold.
    Strings expectedTabs{"Every app"};
    for (const auto& category : RuleCategories::all()) expectedTabs.push_back(category.name);
    expectedTabs.push_back("LinkedIn");
    check("rules: tabs are Every app, the categories, then other apps with rules", labels(tabs) == expectedTabs,
          text::join(labels(tabs), ", "));

    // Grouping only the tab's own rules changes the first label: the row that was "Email, Slack"
    // over the whole list is plain "Email" here, because Slack's copy is filtered out beforehand.
    std::vector<RuleRow> emailRows;
    if (tabs.size() > 1) emailRows = RuleGroups::rows(RuleGroups::rules(list, tabs[1]), categories);
    check("rules: the Email tab shows its rules once each, and not other apps' or every app's",
          labels(emailRows) == Strings{"Email", "Gmail"} && emailRows[0].ids.size() == email.size(),
          text::join(labels(emailRows), " | "));

    Strings everyTexts;
    if (!tabs.empty())
        for (const auto& row : RuleGroups::rows(RuleGroups::rules(list, tabs[0]), categories)) everyTexts.push_back(row.text);
    check("rules: the Every app tab shows only every-app rules", everyTexts == Strings{"Never use emoji"}, "");

    // The deletion is played out on a copy of the list by erasing the ids the tab's first row
    // carries. The sizes must add up, which shows that each id names exactly one rule; no opening
    // rule may remain in the tab's apps; and Slack's copy must still be there. The flag stays
    // false when there is no row to delete.
    bool deleted = false;
    if (!emailRows.empty()) {
        const Strings& gone = emailRows[0].ids;
        std::vector<Rule> left = list;
        std::erase_if(left, [&](const Rule& r) { return has(gone, r.id); });
        const auto inTab = [&](const Rule& r) { return has(tabs[1].apps, r.app); };
        deleted = left.size() + gone.size() == list.size() &&
                  std::none_of(left.begin(), left.end(),
                               [&](const Rule& r) { return inTab(r) && textops::startsWith(r.text, "Open"); }) &&
                  std::any_of(left.begin(), left.end(),
                              [](const Rule& r) { return r.app == "Slack" && textops::startsWith(r.text, "open"); });
    }
    check("rules: deleting a row removes every copy in the tab's apps, and nothing else", deleted, "");

    // No rules are passed, so the tabs must come from the picked apps alone. Two picks give three
    // tabs: Every app, Email with just Gmail, and AI with just ChatGPT.
    const auto picked = RuleGroups::tabs({}, Strings{"Gmail", "ChatGPT"});
    Strings shown;
    for (const auto& tab : picked) shown.push_back(tab.label + "=" + text::join(tab.apps, "+"));
    check("rules: with apps picked, the tabs are only their categories, narrowed to them",
          labels(picked) == Strings{"Every app", "Email", "AI"} && picked[1].apps == Strings{"Gmail"} &&
              picked[2].apps == Strings{"ChatGPT"},
          text::join(shown, ", "));
    // Narrowed to the pick, Email consists of Gmail alone, so one app covers the whole category.
    // With the full categories the same app was labelled Gmail in the Email tab above.
    check("rules: a rule in the one email app picked is labelled Email",
          RuleGroups::label({"Gmail"}, RuleCategories::narrowed(Strings{"Gmail"})) == "Email", "");
}

void setupQuestions(const tools::Check& check) {
    const Strings gmail{"Gmail"};
    const auto forGmail = RulesQuizData::personalQuestions(gmail);
    const bool pickerFirst = !forGmail.empty() && forGmail.front().picksApps;
    // The first question is the picker and is stepped over; the offset is 0 for an empty list, so
    // the range never starts past its end. A question without apps is accepted, as it is tied to
    // no app that was left out.
    const bool onlyGmail = std::all_of(forGmail.begin() + (forGmail.empty() ? 0 : 1), forGmail.end(),
                                       [&](const auto& q) { return q.apps.empty() || q.apps == gmail; });
    // Guards against an empty success: the test above would also hold if no question about Gmail
    // were left.
    const bool someGmail = std::any_of(forGmail.begin(), forGmail.end(), [&](const auto& q) { return q.apps == gmail; });
    check("rules: the setup asks which apps first, and then nothing about apps not picked",
          pickerFirst && onlyGmail && someGmail && forGmail.size() <= RulesQuizData::questions().size(),
          std::to_string(forGmail.size()) + " questions");

    // There is one set of ticked option numbers per question. Ticking every option of the picker
    // and nothing else must still yield no rules.
    RulesQuizData::Picks ticked(forGmail.size());
    if (!ticked.empty())
        for (std::size_t i = 0; i < forGmail.front().options.size(); ++i) ticked[0].insert(static_cast<int>(i));
    check("rules: the picker writes no rules", RulesQuizData::rules(forGmail, ticked, {}).empty(), "");

    // Answers are given against the questions for all apps, then carried to the shorter Gmail
    // list. Option 1 of the second question must still be ticked at index 1, which relies on both
    // lists having the same question in that place.
    const auto every = RulesQuizData::personalQuestions(RuleCategories::apps());
    RulesQuizData::Picks before(every.size());
    before[0] = {0};
    if (before.size() > 1) before[1] = {1};
    const auto carried = RulesQuizData::carry(every, before, {}, forGmail);
    check("rules: answers already given survive changing the apps",
          carried.picked.size() > 1 && carried.picked[1] == std::set<int>{1}, "");
}

// Renames, the personal block they reach and the service's team block, all over a preview list
// of their own.
void renamesAndPrecedence(const tools::Check& check) {
    // The first two rules share their words and form the row being renamed. The other two are
    // there to show that a rename leaves them alone.
    const Rule mail = Rule::make("Open with Hello", "Mail");
    const Rule gmail = Rule::make("Open with Hello", "Gmail");
    const std::vector<Rule> list{mail, gmail, Rule::make("Lead with the ask", "Slack"), Rule::make("Never use emoji", "")};
    const Strings row{mail.id, gmail.id};
    // Has to come before the edits, which take a row's ids and no list: the ids must be found in
    // the preview.
    PersonalRules::setPreview(list);

    check("rules edit: empty words are refused", PersonalRules::edit(row, "   ", {}).kind == Kind::empty, "");
    // The extra rule goes into a separate list given straight to RuleEdit, so the preview keeps
    // its four rules for the count below. "be brief." must clash with "Be brief" despite its case
    // and full stop, and a clash in Mail is enough although the row also covers Gmail.
    std::vector<Rule> crowded = list;
    crowded.push_back(Rule::make("Be brief", "Mail"));
    check("rules edit: the words of another rule in the same app are refused",
          RuleEdit::renaming(crowded, row, "be brief.", {}).kind == Kind::duplicate, "");
    // An empty app means every app, so this one team rule covers both copies in the row.
    const std::vector<Rule> teamEverywhere{Rule::make("Use British spelling", "")};
    check("rules edit: a member's rule that the team already has where it applies is refused",
          PersonalRules::edit(row, "Use British spelling", teamEverywhere).kind == Kind::coveredByTeam, "");
    check("rules edit: the same words are no change", PersonalRules::edit(row, "Open with Hello", {}).kind == Kind::unchanged,
          "");

    // The new words are passed with spaces around them and expected back without, while the curly
    // quotes inside must survive.
    const std::string hi = "Open with “Hi” and their first name";
    const auto renamed = PersonalRules::edit(row, "  " + hi + " ", {});
    const auto now = PersonalRules::current();
    // Ids and positions are compared as well as words, so a rename done by deleting and adding
    // rules would fail. The count comes first and makes the indexing valid.
    const bool copies = now.size() == 4 && now[0].id == mail.id && now[1].id == gmail.id && now[0].text == hi &&
                        now[1].text == hi && now[0].app == "Mail" && now[1].app == "Gmail" && now[2] == list[2] &&
                        now[3] == list[3];
    check("rules edit: every copy of the row gets the new words, keeping its id and app, and nothing else changes",
          renamed.kind != Kind::empty && copies, text::join(texts(now), " | "));

    // Read after the rename, so it shows what the edit left behind. A missing block becomes an
    // empty text, which fails this check and the two precedence checks that use the same block.
    const std::string block = Rules::personalBlock("Mail", std::nullopt).value_or("");
    check("rules edit: the next rewrite in Mail uses the new wording, not the old",
          text::contains(block, "- " + hi) && !text::contains(block, "- Open with Hello"), "");
    // The same team rule limited to Mail. Asked about Slack, the rule for every app must count as
    // the team's and this one must not.
    const std::vector<Rule> teamInMail{Rule::make("Use British spelling", "Mail")};
    check("rules: suggestions a team already has are recognised as the team's",
          RuleEdit::teamHas("use british spelling.", "Slack", teamEverywhere) &&
              !RuleEdit::teamHas("use british spelling.", "Slack", teamInMail),
          "");
    check("rules precedence: the personal block says the team's rule wins over the person's",
          text::contains(block, "the team's rule wins"), "");
    check("rules precedence: the personal block says the person's rules win over the learned description",
          text::contains(block, "these rules win"), "");

    // The service's entry source sits in "src" beside the block folder.
    const auto source = readFile(Prompts::localPromptsDirectory() / ".." / "src" / "main.cpp");
    constexpr const char* kTeamBlockName = "rules precedence: the proxy's team block says it wins over the person's rules and profile";
    // Both branches report under the same name, so the check appears in the output either way.
    // Without the source it passes and says that it was skipped.
    if (!source) {
        check(kTeamBlockName, true, "proxy source not in this checkout; skipped");
    } else {
        // Two things must hold together: the expanded block states the precedence, and the
        // service's source refers to that block by name. The wording alone would prove nothing if
        // the service did not mention it.
        const std::string head = expandedOrEmpty("⟦team-rules-head⟧\n\n");
        check(kTeamBlockName,
              text::contains(head, "These rules come first: where the person's own standing rules") &&
                  text::contains(*source, "PROMPT_BLOCKS[\"team-rules-head\"]"),
              "");
    }
}

void dashBan(const tools::Check& check) {
    const Strings modes{"⟦aiPromptEngineered⟧\n\n⟦directive-prose⟧",
                        "⟦email-head⟧⟦closing-opening⟧⟦closing-english⟧⟦email-tail⟧", "⟦chat⟧", "⟦document⟧", "⟦generic⟧"};
    // The modes are joined with the system prefix into one text, so the dash limits below apply to
    // the sum over all of them and not to each.
    Strings expanded;
    for (const auto& mode : modes) expanded.push_back(DryRun::expandedOrRaw(mode));
    const std::string prompt = DryRun::expandedOrRaw(Prompts::systemPrefix()) + text::join(expanded, "\n");
    // One of each dash is tolerated, two are not. The two characters differ in their last UTF-8
    // byte, so neither count includes the other.
    const std::size_t em = count(prompt, "—");
    const std::size_t en = count(prompt, "–");
    check("prompt does not use the em dash it bans", em <= 1, "found " + std::to_string(em));
    check("prompt does not use the en dash it bans", en <= 1, "found " + std::to_string(en));
    // Keeps the two counts honest: an empty prompt, or one that had lost the ban, would pass them
    // both.
    check("the em dash ban is still stated", text::contains(prompt, "Never use em dashes"), "");
}

}  // namespace

void rulesAndPromptWording(const tools::Check& check) {
    rowsAndTabs(check);
    setupQuestions(check);
    {
        // Put back after the service-block check, even when a check throws.
        struct PreviewKept {
            // Read before the renames begin. The enclosing block ends ahead of dashBan, so the
            // prompt is expanded with the caller's preview back in place.
            std::optional<std::vector<Rule>> before = PersonalRules::preview();
            ~PreviewKept() { PersonalRules::setPreview(std::move(before)); }
        } kept;
        renamesAndPrecedence(check);
    }
    dashBan(check);
}

}  // namespace scrivlet::GuardChecks
