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

}  // namespace scrivlet::bench
