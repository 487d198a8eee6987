#pragma once
// A field's text as the write paths meet it: a placeholder in front of the value, a splice at a
// reported range, and a paste that landed beside the draft. Plain data shared by the guard suite
// and the tests of the readers and the word edits.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Geometry.h"

namespace scrivlet::cases {

struct PlaceholderRow {
    std::string_view name;
    std::string_view value, placeholder, stripped;
};

inline const std::vector<PlaceholderRow> kPlaceholderRows = {
    {"a placeholder prefix comes off the value", "Type / for commandswhat is the best way", "Type / for commands",
     "what is the best way"},
    {"a value that is only the placeholder is empty", "Type / for commands", "Type / for commands", ""},
    {"text that merely starts similarly is left alone", "Type carefully here", "Type / for commands",
     "Type carefully here"},
    {"a placeholder with a trailing line break is empty", "Type a message\n", "Type a message", ""},
};

// A text child that is only the hint, and one that only begins with it.
inline constexpr std::string_view kOnlyHintName = "a text child that is only the hint is not a draft";
inline constexpr std::string_view kHint = "Type a message";
inline constexpr std::string_view kOnlyHint = " Type a message\n";
inline constexpr std::string_view kMoreThanHint = "Type a message to Ana";

// One occurrence of a repeated sentence replaced at the range the field reported.
inline constexpr std::string_view kSpliceField = "Thanks for the update. We ship Friday. Thanks for the update.";
inline constexpr std::string_view kSpliceDraft = "Thanks for the update.";
inline constexpr std::string_view kSpliceRewrite = "Cheers!";

struct SpliceRow {
    std::string_view name;
    std::optional<Range16> range;  // none: no range reported, or the draft's last occurrence when lastOccurrence
    bool lastOccurrence;
    std::string_view expected;
};

inline const std::vector<SpliceRow> kSpliceRows = {
    {"the reported range picks the second occurrence", std::nullopt, true,
     "Thanks for the update. We ship Friday. Cheers!"},
    {"with no range it still replaces the first, as before", std::nullopt, false,
     "Cheers! We ship Friday. Thanks for the update."},
    {"a stale range is ignored rather than trusted", Range16{5, 22}, false,
     "Cheers! We ship Friday. Thanks for the update."},
};

// A paste that may have landed beside the draft: the field's text after the write.
struct AppendRow {
    std::string_view name;
    std::string draft, rewrite, now;
    bool appended;
};

inline const std::string kShipNotesDraft = "ship notes\nfixed the mail bug\nstill need to test slack";
inline const std::string kShipNotesRewrite = "Ship notes\n\nFixed the mail bug.\n\nStill need to test Slack.";
inline const std::string kShipLog = "## Ship log\n\nwe shipped the mail fix on tuesday and the notion one on wednesday";

inline const std::vector<AppendRow> kAppendRows = {
    {"a duplicate with no new wording is still an append", kShipNotesDraft, kShipNotesRewrite,
     kShipNotesDraft + "\n\n" + kShipNotesRewrite, true},
    {"a clean replacement is not", kShipNotesDraft, kShipNotesRewrite, kShipNotesRewrite, false},
    {"a rewrite that legitimately contains the draft is not an append",
     "we shipped the mail fix on tuesday and the notion one on wednesday", kShipLog, kShipLog, false},
};

// Meeting notes rewritten as a list, a stale element read together with the live one, and the
// texts that never read as an append: an empty field, the draft alone, the rewrite alone.
inline const std::string kMeetingDraft = "meeting notes: went well, lets do 70/30 rev split on our game";
inline const std::string kMeetingRewrite = "## Meeting notes\n\n- Went well.\n- **70/30** revenue split agreed.";
inline const std::string kMeetingQuoted =
    "## Meeting notes\n\n- Went well \u2014 70/30 split agreed with \u201CAnais\u201D as the point of contact.";
inline const std::string kStandupDraft = "standup auth is done payments still blocked";
inline const std::string kStandupRewrite = "Standup:\nAuth is done.\nPayments still blocked.";
inline const std::vector<AppendRow> kLaterAppendRows = {
    {"a rewrite pasted below the draft is caught", kMeetingDraft, kMeetingRewrite,
     kMeetingDraft + "\n" + kMeetingRewrite, true},
    {"a clean replacement is not caught", kMeetingDraft, kMeetingRewrite, kMeetingRewrite, false},
    {"markdown and smart quotes do not hide an append", kMeetingDraft, kMeetingQuoted,
     kMeetingDraft + "\n\n" + kMeetingQuoted, true},
    {"a short draft surviving in its rewrite is not an append", "ok thanks", "Ok, thanks!", "Ok, thanks!", false},
    {"an empty field is not read as an append", kMeetingDraft, kMeetingRewrite, "", false},
    {"the draft alone, with no rewrite, is not an append", kMeetingDraft, kMeetingRewrite, kMeetingDraft, false},
    {"a stale handle joined to a live one looks exactly like an append", kStandupDraft, kStandupRewrite,
     kStandupDraft + "\n" + kStandupRewrite, true},
    {"and the live element alone does not", kStandupDraft, kStandupRewrite, kStandupRewrite, false},
};

}  // namespace scrivlet::cases
