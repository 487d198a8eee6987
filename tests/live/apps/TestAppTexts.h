#pragma once
// What both test applications show, so the live tests compare against one text.
namespace scrivlet::live {

inline constexpr const char* kEntryText = "Hello there";
inline constexpr const char* kEntryPlaceholder = "Write a message";
// The entry's text once the GTK app registered again with the accessibility bus ("--register-again").
inline constexpr const char* kEntryRegisteredAgain = "Hello again from a new connection";
inline constexpr const char* kMailText =
    "Thanks, I will send it tomorrow.\n"
    "\n"
    "On Mon, Anna wrote:\n"
    "> Could you send the report?\n"
    "> Thanks";
inline constexpr const char* kPassword = "hunter2-secret";
inline constexpr const char* kConversation[] = {"Anna: Are we still on for lunch?", "Ben: Yes, at noon.",
                                                "Anna: Great, see you there."};
inline constexpr const char* kLinkText = "the menu";
inline constexpr const char* kLinkAddress = "https://example.org/lunch";
// The rich field shown with "--rich" (and focused instead of the entry): one bold word.
inline constexpr const char* kRichText = "Meet me at noon tomorrow";
inline constexpr int kRichBoldStart = 11;  // "noon", in characters
inline constexpr int kRichBoldLength = 4;

}  // namespace scrivlet::live
