#include "core/formats/MarkdownPatterns.h"

namespace scrivlet::formats::patterns {

const text::Regex& codeSpan() {
    static const text::Regex re("`([^`]+)`");
    return re;
}

const text::Regex& link() {
    static const text::Regex re(R"re(\[([^\]]+)\]\(((?i:https?://|mailto:)[^)\s"]+)\))re");
    return re;
}

const text::Regex& bold() {
    static const text::Regex re(R"re(\*\*(.+?)\*\*)re");
    return re;
}

const text::Regex& italic() {
    static const text::Regex re(R"re((?<![\w*])\*(?!\s)(.+?)(?<!\s)\*(?![\w*]))re");
    return re;
}

const text::Regex& strike() {
    static const text::Regex re("~~(.+?)~~");
    return re;
}

}  // namespace scrivlet::formats::patterns
