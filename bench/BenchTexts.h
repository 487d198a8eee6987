#pragma once
// Drafts and faithful rewrites of a given length for the guard and notes benchmarks, made by
// repeating a table of sentences in paragraphs; and the process's peak memory they report.
#include <sys/resource.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/language/RewriteDiff.h"

namespace scrivlet::bench {

struct Sentence {
    const char* draft;
    const char* rewrite;
};

struct Texts {
    std::string draft;
    std::string rewrite;
};

// At least `words` draft words; a paragraph ends after every `perParagraph` sentences.
inline Texts buildTexts(const std::vector<Sentence>& sentences, std::size_t words, std::size_t perParagraph) {
    Texts t;
    std::size_t count = 0, k = 0;
    while (count < words) {
        const Sentence& s = sentences[k % sentences.size()];
        t.draft += s.draft;
        t.rewrite += s.rewrite;
        count += RewriteDiff::words(s.draft).size();
        ++k;
        const bool paragraphEnds = k % perParagraph == 0;
        t.draft += paragraphEnds ? "\n\n" : ". ";
        t.rewrite += paragraphEnds ? "\n\n" : " ";
    }
    return t;
}

// The process's peak resident memory so far, in kilobytes.
inline long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Sentences a draft is made of, in the writer's lower-case style, and their rewrites.
inline const std::vector<Sentence>& guardSentences() {
    static const std::vector<Sentence> s{
        {"the budget for the pilot is 8k and we need it by thurs",
         "The budget for the pilot is 8k, and we need it by Thursday."},
        {"can u check the deploy notes at https://example.com/notes before standup",
         "Can you check the deploy notes at https://example.com/notes before standup?"},
        {"@ana said the review moved to 3pm so dont wait for me",
         "@ana said the review moved to 3pm, so don't wait for me."},
        {"the iOS build failed again on the payments screen in #release",
         "The iOS build failed again on the payments screen in #release."},
        {"we shipped 3 fixes this week and the crash rate is down 40%",
         "We shipped 3 fixes this week, and the crash rate is down 40%."},
        {"Marta thinks the onboarding copy is too long for mobile",
         "Marta thinks the onboarding copy is too long for mobile."},
        {"lets keep the old icon until the new one is approved",
         "Let's keep the old icon until the new one is approved."},
        {"the invoice for £500 is attached and due on fri",
         "The invoice for £500 is attached and due on Friday."},
    };
    return s;
}

// The guard benches' texts: paragraphs of four sentences; an email gets a greeting and a sign-off.
inline Texts guardTexts(std::size_t words, bool email) {
    Texts body = buildTexts(guardSentences(), words, 4);
    Texts t;
    if (email) {
        t.draft = "hi ana,\n\n";
        t.rewrite = "Hi Ana,\n\n";
    }
    t.draft += body.draft;
    t.rewrite += body.rewrite;
    if (email) {
        t.draft += "thanks,\nbruno";
        t.rewrite += "Thanks,\nBruno";
    }
    return t;
}

inline const Texts& guardEmail() {
    static const Texts t = guardTexts(200, true);
    return t;
}

inline const Texts& guardDocument() {
    static const Texts t = guardTexts(5000, false);
    return t;
}

}  // namespace scrivlet::bench
