#include "core/language/OutputGuardReaders.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"

#include <optional>
#include <string>
#include <vector>

namespace scrivlet {
namespace {

using OptS = std::optional<std::string>;
using Strings = std::vector<std::string>;

TEST(OutputGuardTables, SizesAreThoseOfTheParts) {
    EXPECT_EQ(OutputGuard::greetingWords().size(), 30u);
    EXPECT_EQ(OutputGuard::greetingSecond().size(), 10u);
    EXPECT_EQ(OutputGuard::closingLines().size(), 45u);
    EXPECT_EQ(OutputGuard::signOffPhrases().size(), 42u);
    EXPECT_EQ(OutputGuard::valuedFlags().size(), 32u);
}

// The greeting's text, or none.
OptS greetingText(const std::string& s) {
    auto span = OutputGuard::greeting(s);
    if (!span) return std::nullopt;
    return s.substr(span->begin, span->size());
}

TEST(OutputGuardGreeting, Table) {
    struct Case {
        std::string text;
        OptS greeting;
    } cases[] = {
        {"good morning Ana, here is the file", "good morning"},
        {"good  morning Ana", "good"},  // two spaces: the first word alone
        {"morning team", "morning"},     // the first word is itself a second word
        {"  Hey Sarah,", "Hey"},
        {"\n\nHi all", "Hi"},
        {"bom dia pessoal", "bom dia"},
        {"Buenos dias a todos", "Buenos dias"},
        {"good day", "good day"},
        {"olá, tudo bem?", "olá"},
        {"Dear Hiring Manager", "Dear"},
        {"Hello", "Hello"},
        {"Thanks for this", std::nullopt},
        {"the build is red", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"hi5 team", "hi"},  // the run of letters stops at the digit
    };
    for (const auto& c : cases) EXPECT_EQ(greetingText(c.text), c.greeting) << c.text;
    auto span = OutputGuard::greeting("  Hey Sarah,");
    ASSERT_TRUE(span);
    EXPECT_EQ(span->begin, 2u);
    EXPECT_EQ(span->end, 5u);
}

TEST(OutputGuardClosingWord, Table) {
    struct Case {
        std::string text;
        OptS closing;
    } cases[] = {
        {"Hi,\n\nCould you confirm?\n\nThanks,\nBruno", "thanks"},
        {"Please review.\n\nBest regards,\nAna", "best regards"},
        {"can you be at the door please? cheers", std::nullopt},  // one line, not a closing by itself
        {"cheers", "cheers"},
        {"Sounds good.\nThanks, Bruno", "thanks"},  // the part before the comma
        {"Let me know.\nBruno", std::nullopt},
        {"See you.\nKind Regards!", "kind regards"},
        {"Merci,\nClaire", "merci"},
        {"Thanks,\nBruno\n\n\n", "thanks"},  // empty lines dropped
        {"Mit freundlichen Grüßen,\nJonas", "mit freundlichen grüßen"},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::closingWord(c.text), c.closing) << c.text;
}

TEST(OutputGuardSignOff, Table) {
    struct Case {
        std::string text;
        std::string signOff;
    } cases[] = {
        {"hi sarah, could you confirm it works for marketing too? thanks, bruno", "thanks, bruno"},
        // "regards" comes before "kind regards" in the phrase list, so the sign-off starts there.
        {"Please review the draft.\n\nKind regards,\nAna", "regards,\nAna"},
        // Two words after every phrase: the name line decides.
        {"Please review the draft.\n\nKind regards,\nAna Souza", "Ana Souza"},
        {"we should pick the best", "best"},
        {"Sounds good\nBruno", "Bruno"},
        {"Sounds good\nthe meeting is at noon.", ""},
        {"ok see you then.", ""},
        {"Sounds good\nthis line is far too long to be anybody's name", ""},
        {"Sounds good\nok", ""},  // no word of three letters
        {"", ""},
        {"Obrigado pela ajuda!\nAbraço,\nBruno", "Abraço,\nBruno"},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::signOff(c.text), c.signOff) << c.text;
}

TEST(OutputGuardGeneratorParameters, Table) {
    struct Case {
        std::string text;
        Strings parameters;
    } cases[] = {
        {"a tired founder at 2am in a dark office, laptop glow, film grain, --ar 16:9 --v 6", {"--ar 16:9", "--v 6"}},
        {"a cat --no , . ; --ar 1:1", {"--no", "--ar 1:1"}},
        {"a cat --ar\n16:9", {"--ar"}},  // the value stops at the line feed
        {"x(--ar 16:9) and foo--bar", {}},
        {"a cat::1.5 on a mat --v 6 dog::", {"--v 6", "cat::1.5", "dog::"}},
        {"--chaos high", {"--chaos high"}},
        {"--tile foo", {"--tile"}},
        {"--tile 2", {"--tile 2"}},
        {"--tile a:b", {"--tile a:b"}},
        {"a harbour --ar 16:9.", {"--ar 16:9."}},
        {"--seed --v 6", {"--seed", "--v 6"}},
        {"--v 6 --v 7", {"--v 6", "--v 7"}},
        {"a dog --AR 16:9", {"--AR 16:9"}},
        {"--ar 3:2, film", {"--ar 3:2"}},
        {"no parameters at all", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::generatorParameters(c.text), c.parameters) << c.text;
}

TEST(OutputGuardRulesForbidStyle, Table) {
    struct Case {
        Strings lines;
        bool forbids;
    } cases[] = {
        {{}, false},
        {{"no style words"}, true},
        {{"keep it short", "never add style terms"}, true},
        {{"without style, just the subject"}, true},
        {{"don't add a style"}, true},
        {{"do not add any style or medium"}, true},
        {{"style: watercolour"}, false},
        {{"don't add people"}, false},
        {{"don\u2019t add a style"}, false},  // the test is for the straight apostrophe
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& l : c.lines) joined += "[" + l + "]";
        EXPECT_EQ(OutputGuard::rulesForbidStyle(c.lines), c.forbids) << joined;
    }
}

TEST(OutputGuardFlagStyle, KnownGeneratorFlags) {
    struct Case {
        std::string text;
        bool known;
    } cases[] = {
        {"a cat --ar 16:9", true},   {"a cat --no people", true},  {"a cat --no", true},
        {"a cat --V 6", true},       {"git push --force", false},  {"git commit --no-verify", false},
        {"a cat --v6", false},       {"npm install --save-dev", false}, {"x--ar 16:9", false},
        {"plain prompt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::hasKnownGeneratorFlag(c.text), c.known) << c.text;
}

TEST(OutputGuardFlagStyle, DecisionBySurfaceAndTarget) {
    using T = PromptTarget;
    using S = SurfaceKind;
    struct Case {
        T target;
        std::optional<S> surface;
        std::string draft;
        bool flagStyle;
    } cases[] = {
        // A flag-parameterised target or a picture or video surface: always.
        {T::flagParameterised, S::textChat, "a cat", true},
        {T::conversational, S::imageGen, "a cat", true},
        {T::conversational, S::videoGen, "a cat", true},
        {T::conversational, S::imageOrVideo, "a cat", true},
        // A chat or coding surface: the target alone decides (the fault: "--force" used to count).
        {T::conversational, S::codingAgent, "git push --force", false},
        {T::conversational, S::codingAgent, "render it --ar 16:9", false},
        {T::conversational, S::codeBuilder, "--v 6", false},
        {T::conversational, S::textChat, "a cat --ar 16:9", false},
        {T::unknown, std::nullopt, "a cat --ar 16:9", false},  // no surface counts as textChat
        // Any other surface: known generator flags only, followed by white space or the end.
        {T::unknown, S::search, "a cat --ar 16:9", true},
        {T::unknown, S::grounded, "summary --no images", true},
        {T::unknown, S::search, "git push --force", false},
        {T::unknown, S::search, "git commit --no-verify", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutputGuard::isFlagStyle(c.target, c.surface, c.draft), c.flagStyle)
            << c.draft << " target=" << name(c.target) << " surface=" << (c.surface ? name(*c.surface) : "none");
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(OutputGuardReaders, TheSuiteRows) {
    suite::expectSuiteRows(cases::FidelityOp::generatorParameters, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::generatorParameters(r.draft)); });
}

}  // namespace
}  // namespace scrivlet
