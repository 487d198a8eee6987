/*
 * Builds the question lists of a personal and a team quiz and turns the answers into Rule records.
 * A caller takes a list from personalQuestions() or teamQuestions(), keeps the picked option
 * indexes and typed texts in vectors that run parallel to it, and hands all three to rules(). In
 * the personal quiz the first question picks apps: chosenApps() turns its ticks into names,
 * personalQuestions() builds the list again for them, and carry() moves earlier answers to their
 * new positions. An index means something only with the list it was picked from. The only state
 * held here is constant lists built on first use, and saving the rules is left to the caller.
 */
#include "core/prompts/RulesQuiz.h"

#include <algorithm>

#include "core/prompts/RuleGroups.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"

namespace scrivlet::RulesQuizData {
namespace {

// Sample texts of the team questions; they name no real company or person.
constexpr const char* kSampleCompany = "Brambleway Studio";
// Example text for a typed answer. rules() reads the template and what was typed, not this
// example, so a field left empty gives no rule instead of a rule with sample names in it.
constexpr const char* kSampleNames = "Tidewell, Tidewell Go, Smart Sorting";
// Shown beneath an option's label, with slashes where the signature breaks its lines. The rule
// that option adds asks for separate lines in words, so the slashes do not reach a prompt.
constexpr const char* kSampleSignOff = "Best, / Alex Morgan / Brambleway Studio";
constexpr const char* kSampleContext =
    "We are Brambleway Studio, a 40-person design agency working for hotels and restaurants";

// Marks where the typed answer goes in Custom::templ. It is matched as plain text, so other marks
// such as {name} stay in the rule as written.
constexpr std::string_view kSlot = "%@";

// An exact, case-sensitive comparison. App names in the questions, labels in the picker and names
// in a saved choice must be spelled identically: "gmail" is not found in a list that holds
// "Gmail".
bool has(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The template with its one slot filled; the answer is inserted as it is, never read as a pattern.
std::string filled(const std::string& templ, const std::string& answer) {
    // The search runs once, over the template alone. An answer that itself contains "%@" is
    // therefore kept literally and not filled a second time.
    const auto at = templ.find(kSlot);
    // A template without a slot comes back unchanged and the answer is dropped, so a Custom entry
    // needs the slot for the typed text to have any effect.
    if (at == std::string::npos) return templ;
    // Joins what precedes the slot, the answer and what follows the slot's two characters. “Open
    // emails with “%@”” and “Hey team,” give “Open emails with “Hey team,””, with the closing
    // quote coming from the template.
    return templ.substr(0, at) + answer + templ.substr(at + kSlot.size());
}

// The entries are filled by position, so the order of the values matters. An empty app list means
// the rules apply everywhere; the flag after it is true on the questions that say “Pick any”. Each
// option here ends with either a fixed rule text or a Custom template, the other being nullopt.
// Titles must stay unique, because carry() finds a question again by its title. Where the
// explanation names the apps, it must do so in the exact form listed() produces, or
// personalQuestions() cannot shorten it.
std::vector<Question> buildPersonal() {
    return {
        // 1
        Question{"Which spelling should Lumeno use?",
                 "Applies everywhere you write.",
                 {},
                 false,
                 {
                     {"British English", "Organise, colour, realise.", "textformat.abc", "Use British spelling", std::nullopt},
                     {"American English", "Organize, color, realize.", "textformat.abc.dottedunderline", "Use American spelling", std::nullopt},
                     {"Canadian English", "Colour and centre, but organize.", "leaf", "Use Canadian spelling", std::nullopt},
                     {"Australian English", "Organise, colour, programme.", "sun.max", "Use Australian spelling", std::nullopt},
                     {"I mostly write in another language", "Keep that language’s own spelling, never switch to English.", "globe", "Keep the spelling and conventions of the language I write in, and never switch it to English", std::nullopt},
                     {"Keep my spelling", "Whatever I typed is what I meant.", "hand.raised", "Never change my spelling", std::nullopt},
                 }},
        // 2
        Question{"Should Lumeno add emoji?",
                 "Some people never use them; Lumeno should not guess.",
                 {},
                 false,
                 {
                     {"Never", "None, anywhere.", "nosign", "Never use emoji", std::nullopt},
                     {"Only keep mine", "Keep the ones I typed, add none.", "face.smiling", "Keep the emoji I wrote and never add new ones", std::nullopt},
                     {"Only in WhatsApp and iMessage", "Texts to friends, nowhere else.", "message", "Emoji only in WhatsApp and iMessage, never anywhere else", std::nullopt},
                     {"In casual messages", "Chats yes, emails no.", "bubble.left.and.bubble.right", "Emoji are fine in casual messages, never in emails", std::nullopt},
                     {"Use them freely", "Wherever they fit.", "sparkles", "Use emoji wherever they fit naturally", std::nullopt},
                 }},
        // 3
        Question{"How long should rewrites be?",
                 "Trim your draft, or fill it out.",
                 {},
                 false,
                 {
                     {"As short as possible", "One line where one line will do.", "arrow.down.right.and.arrow.up.left", "Make it as short as possible; one line where one line will do", std::nullopt},
                     {"A bit shorter", "Cut what is not needed.", "scissors", "Keep it brief: cut rather than add", std::nullopt},
                     {"About the same", "Fix the writing, keep the length.", "equal", "Keep rewrites about the length of my draft", std::nullopt},
                     {"As long as it needs", "Say the whole thing properly.", "text.alignleft", "Length is not a limit: say it properly", std::nullopt},
                 }},
        // 4
        Question{"Bullet points, or plain sentences?",
                 "When a message has a few separate points.",
                 {},
                 false,
                 {
                     {"Bullet points", "Two points or more, one per line.", "list.bullet", "Put two or more separate points as bullet points", std::nullopt},
                     {"Only for longer lists", "Bullets from three points; otherwise sentences.", "list.number", "Use bullet points only for three or more points; otherwise write sentences", std::nullopt},
                     {"Plain sentences", "No bullets, just lines of text.", "text.alignleft", "Never use bullet points: write plain sentences", std::nullopt},
                     {"Keep my layout", "Bullets if I used them, none if I didn’t.", "hand.raised", "Keep my layout: do not add or remove bullet points", std::nullopt},
                 }},
        // 5
        Question{"Do you write “don’t” or “do not”?",
                 "The quickest way to sound like someone else is to get this wrong.",
                 {},
                 false,
                 {
                     {"Don’t", "Contractions everywhere, like speech.", "bubble.left", "Use contractions (don’t, I’m)", std::nullopt},
                     {"Do not", "Written out, more formal.", "doc.text", "Do not use contractions", std::nullopt},
                     {"Depends where", "Contractions in chats, written out in email.", "arrow.triangle.branch", "Use contractions in chats and write them out in emails", std::nullopt},
                     {"Leave them as I wrote", "Do not change either way.", "hand.raised", "Keep contractions exactly as I wrote them", std::nullopt},
                 }},
        // 6
        Question{"How should your emails start?",
                 "For Mail, Gmail and Outlook.",
                 {"Mail", "Gmail", "Outlook"},
                 false,
                 {
                     {"Straight to the point", "No greeting at all.", "arrow.right.to.line", "No greeting: start with the point", std::nullopt},
                     {"Hi, and their name", "“Hi Sam,”", "person", "Open with “Hi” and their name", std::nullopt},
                     {"Hello, and their name", "“Hello Sam,”", "person.wave.2", "Open with “Hello” and their name", std::nullopt},
                     {"Dear, and their name", "“Dear Sam,” for formal mail.", "envelope.open", "Open with “Dear” and their name", std::nullopt},
                     {"A friendly first line", "A short warm sentence before the ask.", "hand.wave", "Open with one short, warm line before the ask", std::nullopt},
                     {"Something else", "Type your own, like “Hey team,”.", "pencil", std::nullopt, Custom{"Open emails with “%@”", "Hey team,"}},
                 }},
        // 7
        Question{"How should your emails end?",
                 "Your sign-off, added every time so you never type it.",
                 {"Mail", "Gmail", "Outlook"},
                 false,
                 {
                     {"Best, and my name", "“Best, Sam”", "signature", "End emails with “Best,” and my first name", std::nullopt},
                     {"Thanks, and my name", "“Thanks, Sam”", "hand.thumbsup", "End emails with “Thanks,” and my first name", std::nullopt},
                     {"Kind regards, and my name", "“Kind regards, Sam”", "envelope", "End emails with “Kind regards,” and my first name", std::nullopt},
                     {"No sign-off", "Stop at the last sentence.", "minus", "Do not add a sign-off to emails", std::nullopt},
                     {"Something else", "Type your own, like “Cheers, Sam”.", "pencil", std::nullopt, Custom{"End emails with “%@”", "Cheers, Sam"}},
                 }},
        // 8
        Question{"How should your texts sound?",
                 "Messages to friends and family. Pick any.",
                 {"WhatsApp", "Messages"},
                 true,
                 {
                     {"Casual, like a text", "Never like an email.", "message", "Keep it casual, like a text message", std::nullopt},
                     {"Short", "A line or two.", "text.append", "Keep messages short", std::nullopt},
                     {"Lowercase is fine", "No need for capitals.", "textformat.size.smaller", "Lowercase is fine", std::nullopt},
                     {"Keep my language", "Never translate what I wrote.", "globe", "Always keep the language I wrote in", std::nullopt},
                     {"Just fix typos", "Change as little as possible.", "checkmark.seal", "Only fix typos and spelling; keep my wording", std::nullopt},
                 }},
        // 9
        Question{"How should work chat be written?",
                 "Messages to colleagues. Pick any.",
                 {"Slack", "Teams"},
                 true,
                 {
                     {"Lead with the ask", "What I need comes first.", "arrow.right", "Lead with the ask", std::nullopt},
                     {"Short", "Three lines or fewer.", "text.append", "Keep it to three lines or fewer", std::nullopt},
                     {"Bullets for lists", "Three points or more become bullets.", "list.bullet", "Turn three or more points into bullet points", std::nullopt},
                     {"Friendly", "Warm, and an emoji is fine.", "sun.max", "Keep a friendly tone; a light emoji is fine", std::nullopt},
                     {"No emoji", "Keep it plain.", "nosign", "No emoji", std::nullopt},
                 }},
        // 10
        Question{"What should your AI prompts ask for?",
                 "In ChatGPT, Claude and Gemini, Lumeno adds these to every prompt you write. Pick any.",
                 {"ChatGPT", "Claude", "Gemini"},
                 true,
                 {
                     {"Sources", "Links to where the answer comes from.", "link", "Ask for sources", std::nullopt},
                     {"Step by step", "Walk me through it.", "list.number", "Ask for a step-by-step answer", std::nullopt},
                     {"A short answer", "Get to the point.", "text.append", "Ask for a short, direct answer", std::nullopt},
                     {"Examples", "Show me, do not just tell me.", "lightbulb", "Ask for examples", std::nullopt},
                     {"Questions first", "Check what I mean before answering.", "questionmark.bubble", "Ask it to ask me questions before it answers", std::nullopt},
                 }},
        // 11
        Question{"How should your documents look?",
                 "Longer writing: documents, notes and plans.",
                 {"Notion", "Google Docs", "Word"},
                 false,
                 {
                     {"Headings and bullets", "Give long text structure.", "list.bullet.indent", "Use headings and bullet points for long text", std::nullopt},
                     {"Plain paragraphs", "Short paragraphs, no headings.", "text.alignleft", "Write in plain, short paragraphs", std::nullopt},
                     {"Keep my structure", "Fix the words, leave the layout.", "square.stack", "Keep my structure exactly as I wrote it", std::nullopt},
                 }},
    };
}

// Team questions 2 to 19; the first depends on the team's name.
std::vector<Question> teamTail() {
    // Unlike the personal list, some options here have neither a rule nor a template, for example
    // “No preference”: picking one answers the question but adds no rule. No question should have
    // more than one Custom option, because there is a single typed text per question and two such
    // options would share it.
    return {
        // 2
        Question{"Any product or brand names to keep exactly as they are?",
                 "Names, product lines, features: never translated, never re-capitalised.",
                 {},
                 false,
                 {
                     {"List them", "Separate them with commas.", "tag", std::nullopt, Custom{"Keep these names exactly as written, never change or translate them: %@", kSampleNames}},
                     {"None", "Nothing special to protect.", "minus.circle", std::nullopt, std::nullopt},
                 }},
        // 3
        Question{"Any words the company prefers, or avoids?",
                 "House vocabulary, so everyone says it the same way.",
                 {},
                 false,
                 {
                     {"Write them down", "Like “customers, not users”.", "text.badge.checkmark", std::nullopt, Custom{"Use our house words: %@", "customers, not users; team, not staff"}},
                     {"No preference", "Use the writer’s own words.", "minus.circle", std::nullopt, std::nullopt},
                 }},
        // 4
        Question{"Which spelling does the company use?",
                 "Applies to everyone, everywhere.",
                 {},
                 false,
                 {
                     {"British English", "Organise, colour.", "textformat.abc", "Use British spelling", std::nullopt},
                     {"American English", "Organize, color.", "textformat.abc.dottedunderline", "Use American spelling", std::nullopt},
                     {"Canadian English", "Colour, but organize.", "leaf", "Use Canadian spelling", std::nullopt},
                     {"Australian English", "Organise, programme.", "sun.max", "Use Australian spelling", std::nullopt},
                     {"Each person’s own", "Keep whatever each writer uses.", "person.2", std::nullopt, std::nullopt},
                 }},
        // 5
        Question{"Which languages does the team write in?",
                 "So a message never switches language by accident.",
                 {},
                 false,
                 {
                     {"English only", "Every message in English.", "globe", "Write in English", std::nullopt},
                     {"Several languages", "Keep each message in the language it was written in.", "globe.europe.africa", "Keep each message in the language it was written in; never translate it", std::nullopt},
                     {"Something else", "Like “Portuguese inside, English with clients”.", "pencil", std::nullopt, Custom{"Languages: %@", "Portuguese inside the team, English with clients"}},
                 }},
        // 6
        Question{"How should the company sound with clients?",
                 "Emails and messages to people outside the company.",
                 emailApps(),
                 false,
                 {
                     {"Warm and friendly", "Like a helpful person, not a company.", "sun.max", "With clients, sound warm and friendly, like a helpful person", std::nullopt},
                     {"Professional and calm", "Polite, clear, never stiff.", "briefcase", "With clients, sound professional and calm: polite and clear, never stiff", std::nullopt},
                     {"Formal and precise", "Careful wording, full sentences.", "building.columns", "With clients, be formal and precise, in full sentences", std::nullopt},
                     {"Direct and brief", "Respect their time.", "bolt", "With clients, be direct and brief", std::nullopt},
                 }},
        // 7
        Question{"And between colleagues?",
                 "Slack, Teams and internal email.",
                 chatApps(),
                 false,
                 {
                     {"Relaxed", "Like talking at a desk.", "cup.and.saucer", "Between colleagues, keep it relaxed and casual", std::nullopt},
                     {"Friendly but focused", "Kind, and to the point.", "scope", "Between colleagues, be friendly but to the point", std::nullopt},
                     {"Professional", "Same care as with clients.", "briefcase", "Between colleagues, keep a professional tone", std::nullopt},
                 }},
        // 8
        Question{"Exclamation marks?",
                 "Small, but they change how a company sounds.",
                 {},
                 false,
                 {
                     {"Never", "Not one.", "nosign", "No exclamation marks", std::nullopt},
                     {"At most one", "Only in a friendly message.", "1.circle", "At most one exclamation mark, and only in a friendly message", std::nullopt},
                     {"Writer’s choice", "Keep them as written.", "person", std::nullopt, std::nullopt},
                 }},
        // 9
        Question{"Emoji?",
                 "Where they belong, if anywhere.",
                 {},
                 false,
                 {
                     {"Never", "None, anywhere.", "nosign", "Never use emoji", std::nullopt},
                     {"Inside the team only", "Chat yes, clients no.", "bubble.left.and.bubble.right", "Emoji only in messages to colleagues, never to clients", std::nullopt},
                     {"Keep people’s own", "Never add new ones.", "face.smiling", "Keep the emoji people wrote and never add new ones", std::nullopt},
                 }},
        // 10
        Question{"“We’re” or “we are”?",
                 "Contractions make writing sound warmer, and less formal.",
                 {},
                 false,
                 {
                     {"Use contractions", "We’re, it’s, don’t.", "text.bubble", "Use contractions (we’re, don’t)", std::nullopt},
                     {"Not with clients", "Full words in client emails.", "envelope", "No contractions in client emails", std::nullopt},
                     {"Never", "Always the full words.", "nosign", "Never use contractions", std::nullopt},
                 }},
        // 11
        Question{"How should client emails open?",
                 "The first word sets the tone.",
                 emailApps(),
                 false,
                 {
                     {"Hi {name},", "Friendly and common.", "hand.wave", "Open emails with “Hi” and the person’s first name", std::nullopt},
                     {"Hello {name},", "A touch more formal.", "hand.raised", "Open emails with “Hello” and the person’s first name", std::nullopt},
                     {"Dear {name},", "Formal.", "envelope.open", "Open emails with “Dear” and the person’s name", std::nullopt},
                     {"Something else", "Type your own.", "pencil", std::nullopt, Custom{"Open emails with “%@”", "Hi {name},"}},
                 }},
        // 12
        Question{"How should emails be signed?",
                 "Everyone signs the same way, with the company in it.",
                 emailApps(),
                 false,
                 {
                     {"Best, + name + company", kSampleSignOff, "signature", "Sign emails with “Best,” then the person’s name, then the company name, each on its own line", std::nullopt},
                     {"Kind regards, + name + company", "More formal.", "signature", "Sign emails with “Kind regards,” then the person’s name, then the company name, each on its own line", std::nullopt},
                     {"Thanks, + name", "Short and warm.", "heart", "Sign emails with “Thanks,” then the person’s first name", std::nullopt},
                     {"Something else", "Type the sign-off.", "pencil", std::nullopt, Custom{"Sign emails with “%@”, then the person’s name on its own line", "Cheers,"}},
                 }},
        // 13
        Question{"How should emails be laid out?",
                 "Pick any.",
                 emailApps(),
                 true,
                 {
                     {"Main point first", "The reason for writing, in line one.", "arrow.up.to.line", "Put the main point in the first line", std::nullopt},
                     {"One clear next step", "End with a single question or action.", "arrow.right.circle", "End with one clear question or next step", std::nullopt},
                     {"Short paragraphs", "Two or three sentences each.", "text.alignleft", "Keep paragraphs to two or three sentences, with a blank line between them", std::nullopt},
                     {"Bullets for lists", "Three or more items become bullets.", "list.bullet", "Use bullet points for three or more items", std::nullopt},
                 }},
        // 14
        Question{"How should Slack and Teams messages read?",
                 "Pick any.",
                 chatApps(),
                 true,
                 {
                     {"Question first", "What you need, before the context.", "questionmark.circle", "Put the question or request first, then the context", std::nullopt},
                     {"Short", "Three lines or fewer.", "arrow.down.right.and.arrow.up.left", "Keep messages to three lines or fewer", std::nullopt},
                     {"Tag who acts", "Name the person who needs to do something.", "at", "When someone needs to act, address them by name or @mention", std::nullopt},
                     {"No filler", "Skip “hope you’re well”.", "scissors", "No filler openings like “hope you’re well”", std::nullopt},
                 }},
        // 15
        Question{"What must Lumeno never do in client messages?",
                 "Pick any. These protect the company.",
                 {},
                 true,
                 {
                     {"Promise dates", "No deadline that isn’t in the draft.", "calendar.badge.exclamationmark", "Never add a date, deadline or commitment that is not in the draft", std::nullopt},
                     {"Offer money", "No discount, refund or credit that isn’t in the draft.", "creditcard", "Never add a discount, refund or credit that is not in the draft", std::nullopt},
                     {"Over-apologise", "One apology at most.", "hand.raised", "Apologise at most once", std::nullopt},
                     {"Blame the client", "Stay on the solution.", "exclamationmark.bubble", "Never blame the client; focus on the solution", std::nullopt},
                 }},
        // 16
        Question{"When something has gone wrong for a client…",
                 "How support and account replies should handle it.",
                 emailApps(),
                 false,
                 {
                     {"Own it, then fix it", "One apology, what happened, the next step.", "wrench.and.screwdriver", "When something went wrong: apologise once, say what happened, then the next step", std::nullopt},
                     {"Thank, then fix", "Thank them for their patience, then the fix.", "hands.clap", "When something went wrong: thank them for their patience, then give the fix", std::nullopt},
                     {"Something else", "Type your company’s way.", "pencil", std::nullopt, Custom{"When something went wrong for a client: %@", "acknowledge it, give a time for the fix, offer a call"}},
                 }},
        // 17
        Question{"What should every AI prompt include?",
                 "Pick any. For ChatGPT, Claude and Gemini.",
                 aiApps(),
                 true,
                 {
                     {"Who it’s for", "The audience, every time.", "person.2", "Say who the result is for", std::nullopt},
                     {"The format", "Table, list, email, length.", "tablecells", "Say what format and length the answer should have", std::nullopt},
                     {"Flag uncertainty", "Ask it to say what it isn’t sure of.", "questionmark.diamond", "Ask it to say where it is unsure", std::nullopt},
                     {"Company context", "A line about who we are.", "building.2", std::nullopt, Custom{"Include this context about us: %@", kSampleContext}},
                 }},
        // 18
        Question{"Client names in AI prompts?",
                 "What goes into AI tools outside the company.",
                 aiApps(),
                 false,
                 {
                     {"Replace them", "Use [Client] instead of real names.", "person.crop.circle.badge.questionmark", "Replace client and customer names with placeholders like [Client]", std::nullopt},
                     {"Leave as written", "Our policy allows it.", "checkmark.circle", std::nullopt, std::nullopt},
                 }},
        // 19
        Question{"How should documents and proposals read?",
                 "Pick any. For Notion, Google Docs and Word.",
                 docApps(),
                 true,
                 {
                     {"Headings", "Clear sections.", "textformat.size", "Use clear headings for each section", std::nullopt},
                     {"Active voice", "“We will”, not “it will be done”.", "figure.walk", "Use the active voice", std::nullopt},
                     {"Short paragraphs", "Easy to skim.", "text.alignleft", "Keep paragraphs short and easy to skim", std::nullopt},
                     {"Numbers as digits", "5 days, 20%.", "number", "Write numbers as digits", std::nullopt},
                 }},
    };
}

}  // namespace

// The team questions about email share this list, so one picked answer becomes three rules, one
// per app. buildPersonal() spells out the same three names itself, so a change here does not reach
// the personal quiz.
const std::vector<std::string>& emailApps() {
    static const std::vector<std::string> apps{"Mail", "Gmail", "Outlook"};
    return apps;
}
// Used by the two team questions on messages between colleagues; one picked option there gives two
// rules. The personal work chat question has its own copy of these names.
const std::vector<std::string>& chatApps() {
    static const std::vector<std::string> apps{"Slack", "Teams"};
    return apps;
}
// Used by the team questions on what an AI prompt includes and on client names in it. The personal
// question on AI prompts has its own copy of the names.
const std::vector<std::string>& aiApps() {
    static const std::vector<std::string> apps{"ChatGPT", "Claude", "Gemini"};
    return apps;
}
// Used by the team question on documents and proposals. As with the other lists, the names become
// the app field of the rules, so renaming one changes which app new rules are made for.
const std::vector<std::string>& docApps() {
    static const std::vector<std::string> apps{"Notion", "Google Docs", "Word"};
    return apps;
}

// Builds the first personal question from the categories. Its last value sets picksApps, which
// makes rules() pass over it and stepCount() treat its ticks as a choice of apps. The function is
// called afresh for each use, and indexes agree between calls as long as RuleCategories::all()
// keeps its order.
Question appPicker() {
    Question picker{"Where do you write?",
                    "Tick the apps you use. Lumeno only asks about these, and you can change them any time.",
                    {},
                    true,
                    {},
                    true};
    // One option per app, in category order and then in the order within the category. The label
    // is the bare app name because chosenApps() and pickerSelection() use it as the key, so it
    // must not be decorated or translated. Both rule and custom stay empty, as a tick is not a
    // rule.
    for (const auto& category : RuleCategories::all())
        for (const auto& app : category.apps)
            picker.options.push_back({app, category.name, category.symbol, std::nullopt, std::nullopt});
    return picker;
}

// The full personal list, without the app picker and not narrowed to any apps. It is built on the
// first call, which C++ makes thread-safe for a local static, and the reference stays valid until
// the program ends.
const std::vector<Question>& questions() {
    static const std::vector<Question> list = buildPersonal();
    return list;
}

// Puts the picker at index 0, then the general questions, then those about apps that were chosen.
// With no apps chosen the result has 6 entries: the picker and the 5 general questions. With only
// "Gmail" it has 8, since the two email questions join them; the order of the names in `chosen`
// makes no difference.
std::vector<Question> personalQuestions(const std::vector<std::string>& chosen) {
    std::vector<Question> out{appPicker()};
    for (const auto& question : questions()) {
        // No apps means every app, so the question is asked whatever was ticked.
        if (question.apps.empty()) {
            out.push_back(question);
            continue;
        }
        // Walks the question's own list instead of `chosen`, so the names kept stay in the
        // question's order. The sentence built from them below then reads the same however the
        // apps were ticked.
        std::vector<std::string> kept;
        for (const auto& app : question.apps)
            if (has(chosen, app)) kept.push_back(app);
        // This skip is needed for more than a shorter quiz: a question passed on with an empty app
        // list would count as a general one, and rules() would turn its answers into rules for
        // every app.
        if (kept.empty()) continue;
        // Works on a copy because questions() returns the shared constant list, which must keep
        // all its apps for the next call.
        Question narrowed = question;
        // Rewrites the app names inside the explanation. With Gmail and Outlook chosen, “For Mail,
        // Gmail and Outlook.” becomes “For Gmail and Outlook.” An explanation that does not
        // contain the full list in that form, such as the one about texts to friends, stays as it
        // is. This must come before the next line, which moves `kept` away.
        narrowed.why = text::replaceAll(question.why, listed(question.apps), listed(kept));
        narrowed.apps = std::move(kept);
        out.push_back(std::move(narrowed));
    }
    return out;
}

// Returns 19 questions: the one on the company name, then the 18 of teamTail(). Nothing is
// narrowed here, since the team quiz has no app picker.
std::vector<Question> teamQuestions(const std::optional<std::string>& teamName) {
    Question name{"How is the company’s name written?", "Lumeno will never change it, in any app.", {}, false, {}};
    // Offers the known team name as a ready answer, only when there is one. It comes first, so
    // “Type it” has index 1 with a team name and index 0 without; picks for this question have to
    // be read against the list they were made on.
    if (teamName && !teamName->empty())
        name.options.push_back({"As in our team name", "“" + *teamName + "”", "building.2",
                                "Always write our company name exactly as “" + *teamName + "”", std::nullopt});
    // Present with or without a team name, so the question has at least one option. The sample
    // company is only an example for the field.
    name.options.push_back({"Type it", "Exactly as it should appear, capitals included.", "pencil", std::nullopt,
                            Custom{"Always write our company name exactly as “%@”", kSampleCompany}});
    std::vector<Question> out{std::move(name)};
    auto tail = teamTail();
    // `tail` is a local list that is not used again, so its questions can be moved out instead of
    // copied. The same must not be done with the shared list behind questions().
    out.insert(out.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
    return out;
}

// Turns the answers into rules in question order, then option order, then app order. Entry i of
// `picked` and of `typed` belongs to question i, so the list passed in must be the one the answers
// were given on. Each call makes new ids, so two calls with equal answers give rules that do not
// compare equal. Existing rules are not looked at and duplicates are not removed.
std::vector<Rule> rules(const std::vector<Question>& questions, const Picks& picked,
                        const std::vector<std::string>& typed) {
    std::vector<Rule> out;
    // Stops at the shorter of the two lists: questions without an entry in `picked` count as
    // unanswered.
    for (std::size_t i = 0; i < questions.size() && i < picked.size(); ++i) {
        const Question& question = questions[i];
        // The ticks of the picker say which questions to ask and are not rules themselves.
        if (question.picksApps) continue;
        for (const int index : picked[i]) {  // a set: ascending
            // Picks are plain numbers from outside, so one that does not fit this question is
            // ignored. The test for a negative value has to come first, because the cast would
            // turn -1 into a very large index.
            if (index < 0 || static_cast<std::size_t>(index) >= question.options.size()) continue;
            const Option& option = question.options[static_cast<std::size_t>(index)];
            std::string ruleText;
            // A template takes precedence over a fixed rule text if an option has both.
            if (option.custom) {
                // There is one typed text per question, not per option. `typed` may be shorter
                // than the question list; a missing entry counts as an empty answer. Trimming
                // first makes an answer of nothing but spaces or line breaks count as empty too.
                const std::string answer =
                    text::trimmed(i < typed.size() ? typed[i] : std::string(), text::TrimSet::whitespaceAndNewlines);
                // Without this, choosing “Something else” and typing nothing would store a rule
                // such as “Open emails with “””.
                if (answer.empty()) continue;
                ruleText = filled(option.custom->templ, answer);
            } else if (option.rule) {
                ruleText = *option.rule;
            } else {
                // Options like “None” or “Leave as written” end here: they record that the user
                // wants no rule.
                continue;
            }
            // The empty app name is how a Rule says that it applies to every app, so a general
            // question gives one rule per picked option instead of one per app.
            if (question.apps.empty()) {
                out.push_back(Rule::make(ruleText, ""));
                continue;
            }
            // A rule holds a single app name, so the text is repeated for each app, every copy
            // with its own id. In the personal quiz, “No emoji” gives two rules when Slack and
            // Teams were both chosen and one when only Slack was.
            for (const auto& app : question.apps) out.push_back(Rule::make(ruleText, app));
        }
    }
    return out;
}

// Moves answers from one question list to another after the chosen apps change and positions
// shift. Going from Gmail and Slack to Slack alone, the work chat question moves from index 8 to
// index 6 and takes its picks and typed text along. Answers to questions absent from `to` are not
// in the result, so a later call that starts from this result cannot bring them back.
Answers carry(const std::vector<Question>& from, const Picks& picked, const std::vector<std::string>& typed,
              const std::vector<Question>& to) {
    // Both vectors get the size of the new list up front, so each new question has an entry and
    // one without an earlier answer starts with no picks and no text.
    Answers answers{Picks(to.size()), std::vector<std::string>(to.size())};
    for (std::size_t j = 0; j < to.size(); ++j) {
        // The title is the identity of a question here. personalQuestions() changes only the
        // explanation and the app list when it narrows a question, so the title still matches. The
        // picks are copied as bare indexes, which relies on the options having the same order in
        // both lists. With equal titles the first one wins.
        const auto old = std::find_if(from.begin(), from.end(), [&](const Question& q) { return q.title == to[j].title; });
        if (old == from.end()) continue;
        const auto i = static_cast<std::size_t>(old - from.begin());
        // Checked separately because either vector may be shorter than `from`; the part that is
        // missing stays empty.
        if (i < picked.size()) answers.picked[j] = picked[i];
        if (i < typed.size()) answers.typed[j] = typed[i];
    }
    return answers;
}

// The way from ticks to names. The set is ordered, so the names come out in the picker's order,
// and an index outside its options is skipped instead of failing. The picker passed in must be the
// one the ticks were made on.
std::vector<std::string> chosenApps(const Question& picker, const std::set<int>& picked) {
    std::vector<std::string> apps;
    for (const int index : picked)
        if (index >= 0 && static_cast<std::size_t>(index) < picker.options.size())
            apps.push_back(picker.options[static_cast<std::size_t>(index)].label);
    return apps;
}

// The reverse of chosenApps(): finds the ticks for a saved list of names. A saved name that the
// picker does not offer is dropped without notice, so going there and back can shorten the list.
std::set<int> pickerSelection(const std::optional<std::vector<std::string>>& apps) {
    std::set<int> ticked;
    // No saved choice shows the picker with nothing ticked. writingSteps() reads the same missing
    // value the other way, as all categories.
    if (!apps) return ticked;
    const Question picker = appPicker();
    for (std::size_t i = 0; i < picker.options.size(); ++i)
        if (has(*apps, picker.options[i].label)) ticked.insert(static_cast<int>(i));
    return ticked;
}

// The number of steps to show while the user is at question `index`. On the picker the list in
// hand may not fit the ticks yet, so the count is worked out from the ticks themselves; on any
// other question it is the length of the list.
int stepCount(const std::vector<Question>& questions, int index, const Picks& picked) {
    const int all = static_cast<int>(questions.size());
    // An index outside the list, also in an empty list, falls back to the plain length instead of
    // reading past the end.
    if (index < 0 || index >= all) return all;
    const auto at = static_cast<std::size_t>(index);
    if (!questions[at].picksApps || at >= picked.size()) return all;
    // Builds the list these ticks would lead to and counts it, picker included. Ticking only Slack
    // gives 7: the picker, 5 general questions and the one on work chat. Using personalQuestions()
    // itself keeps the count in step with the list that follows.
    return static_cast<int>(personalQuestions(chosenApps(questions[at], picked[at])).size());
}

// Joins names as in a sentence, without a comma before “and”: none give an empty string, one gives
// itself, two give “Slack and Teams”, three give “Mail, Gmail and Outlook”. personalQuestions()
// searches for this exact form in the explanations, so a change to the punctuation means changing
// those texts as well.
std::string listed(const std::vector<std::string>& names) {
    if (names.size() < 2) return names.empty() ? std::string() : names.front();
    // Safe to step back by one because lists of fewer than two names have already returned.
    const std::vector<std::string> head(names.begin(), names.end() - 1);
    return text::join(head, ", ") + " and " + names.back();
}

// Writes the sentence that tells where a rule applies. The wording for single apps or groups comes
// from `label`; `apps` is only searched for the empty name that stands for every app.
std::string appliesLine(const std::vector<std::string>& apps, const std::string& label) {
    // Any one of the three signs is enough, and an empty name among others wins over the label,
    // since a rule for every app covers the rest. The empty label is caught here because the
    // sentence would otherwise end in “in .”.
    if (has(apps, "") || label.empty() || label == "Every app") return "This rule applies in every app.";
    return "This rule applies in " + label + ".";
}

// Names the parts of the quiz in order. For a team the list is fixed and `chosen` is not read; for
// a person it depends on the categories of the chosen apps.
std::vector<std::string> writingSteps(bool team, const std::optional<std::vector<std::string>>& chosen) {
    if (team)
        return {"Your company and its names", "Its voice, with clients and inside", "Emails", "Slack and Teams",
                "Client messages", "AI prompts", "Documents"};
    // Links category names to step titles. The keys have to match the names in RuleCategories
    // exactly, as a category with no entry here is left out of the steps without any error.
    static const std::vector<std::pair<std::string, std::string>> stepOf{
        {"Email", "Your emails"}, {"Work chat", "Work chat"}, {"Texts", "Your texts"},
        {"AI", "Your AI prompts"}, {"Docs", "Your documents"}};
    // First whatever was chosen, because the general questions are asked in every personal quiz.
    std::vector<std::string> steps{"Spelling and tone, for every app"};
    for (const auto& category : RuleCategories::all()) {
        // One chosen app is enough to keep its category. A missing choice keeps all of them, while
        // a choice that is present but empty keeps none and leaves just the first step.
        const bool kept = !chosen || std::any_of(category.apps.begin(), category.apps.end(),
                                                 [&](const std::string& app) { return has(*chosen, app); });
        if (!kept) continue;
        const auto step = std::find_if(stepOf.begin(), stepOf.end(), [&](const auto& s) { return s.first == category.name; });
        if (step != stepOf.end()) steps.push_back(step->second);
    }
    return steps;
}

// Gives one line per row that RuleGroups makes of the rules, not one per rule, with the text and
// its label parted by a middle dot.
std::vector<std::string> recapLines(const std::vector<Rule>& rules) {
    std::vector<std::string> lines;
    // The qualified chosenApps() is the one in RuleCategories and takes no arguments; it is not
    // the function above that reads the picker's ticks. The grouping therefore follows the choice
    // RuleCategories reports, not picks held by the caller.
    for (const auto& row : RuleGroups::rows(rules, RuleCategories::narrowed(RuleCategories::chosenApps())))
        lines.push_back(row.text + " · " + row.label);
    return lines;
}

}  // namespace scrivlet::RulesQuizData
