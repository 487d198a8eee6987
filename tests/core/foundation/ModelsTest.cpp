/*
 * Checks the value types for a text field, its styling, a failed write and a key press as plain
 * data, with a stub element in place of a platform one. A Composer is built once from an element,
 * a role and a placeholder, and the recipient hint is then worked out from the placeholder text.
 * Styles, failures and keys are compared as whole values, so two values of the same kind with
 * different contents must differ. Failure sentences are matched word for word, so a change of
 * wording has to be made here too.
 */
#include "core/foundation/Models.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scrivlet {
namespace {

// Adds nothing of its own, so it can be instantiated only as long as ElementRef leaves no pure
// virtual function to implement. The tests use it for pointer identity alone.
class FakeRef final : public ElementRef {};

// Element and role are the same kind for each row, so a difference in the hint can come only from
// the placeholder.
Composer composerWithPlaceholder(std::optional<std::string> placeholder) {
    return Composer(std::make_shared<FakeRef>(), "AXTextArea", std::move(placeholder));
}

TEST(Models, RecipientHint) {
    struct Row {
        std::optional<std::string> placeholder;
        std::optional<std::string> expected;
    };
    // The longer prefix has to be tried first: "Message to " gives an empty name, where matching
    // "Message " first would give "to ". The space belongs to the prefix, so "To:velka" and
    // "Message" give no hint at all.
    const std::vector<Row> rows{
        {std::nullopt, std::nullopt},
        {"Message to Ana Lima", "Ana Lima"},
        {"Message #design-crit", "#design-crit"},  // "Message " after "Message to " failed
        {"Message to ", ""},
        {"Reply to Sam", "Sam"},
        {"To: ", ""},  // an empty name, not an absent one
        {"To: velka@example.com", "velka@example.com"},
        {"To:velka", std::nullopt},
        {"message to Ana", std::nullopt},  // case-sensitive
        {"reply to Sam", std::nullopt},
        {"to: Sam", std::nullopt},
        {"Message", std::nullopt},
        {"Type a message", std::nullopt},
        {"", std::nullopt},
        {"Message to  Ana ", " Ana "},  // not trimmed
    };
    // The comparison is between optionals, so an empty name and an absent one are different
    // results. The label tests the placeholder first because an empty optional must not be
    // dereferenced.
    for (const Row& r : rows)
        EXPECT_EQ(composerWithPlaceholder(r.placeholder).recipientHint(), r.expected)
            << (r.placeholder ? *r.placeholder : "<none>");
}

TEST(Models, ComposerKeepsItsFixedFieldsAndStartsEmpty) {
    auto ref = std::make_shared<FakeRef>();
    Composer c(ref, "AXTextField", "Search");
    EXPECT_EQ(c.ref(), ref);
    // The element comes back as the base type, and a checked downcast must still reach the
    // concrete object that was passed in.
    EXPECT_EQ(std::dynamic_pointer_cast<FakeRef>(c.ref()).get(), ref.get());
    EXPECT_EQ(c.role(), "AXTextField");
    EXPECT_EQ(c.placeholder(), "Search");
    // This is a stored flag and not a reading of the draft: it is false here although the draft is
    // still "".
    EXPECT_FALSE(c.isEmpty);
    EXPECT_EQ(c.readStrategy(), ReadStrategy::axValue);
    EXPECT_FALSE(c.selectedRange.has_value());
    EXPECT_FALSE(c.style.has_value());
    EXPECT_TRUE(c.links.empty());
    // A copy has its own draft but shares the element, so editing the copy leaves the original's
    // text alone while both still point at the same field.
    Composer copy = c;
    copy.draft = "changed";
    EXPECT_EQ(c.draft, "");
    EXPECT_EQ(copy.ref(), ref);
}

TEST(Models, EmptyStyle) {
    Formatting::Style empty;
    // Tests whether a value is present, not what it is; a default style has to carry none, so that
    // one set field is enough to make it unequal below.
    EXPECT_FALSE(empty.fontFamily || empty.fontSize || empty.color || empty.lineHeight || empty.marginTop ||
                 empty.marginBottom);
    EXPECT_FALSE(empty.hasLists);
    Formatting::Style sized;
    sized.fontSize = "15px";
    EXPECT_NE(empty, sized);
}

TEST(Models, WriteFailureMessages) {
    // The app name goes in exactly as given, which is why an empty name leaves "left ," and a
    // padded one keeps its spaces. Object descriptions bring their own article, because they are
    // placed straight after "holds" or "hold". The closing advice varies with the object too: a
    // line break asks for the words of one line, a table for the words in one cell.
    const std::vector<std::pair<WriteFailure, std::string>> rows{
        {WriteFailure::appChanged("Slack"), "You left Slack, so nothing was changed."},
        {WriteFailure::appChanged(""), "You left , so nothing was changed."},
        {WriteFailure::appChanged(" Notes "), "You left  Notes , so nothing was changed."},
        {WriteFailure::rejected(), "This field wouldn't accept the rewrite."},
        {WriteFailure::appendedInsteadOfReplacing(),
         "The rewrite landed next to your text instead of replacing it, so it was undone. Try again."},
        {WriteFailure::selectionLost(),
         "Your selection was lost before the rewrite arrived, so nothing was changed. Select it again and retry."},
        {WriteFailure::selectionMoved(),
         "You clicked somewhere else, so nothing was changed. The rewrite is on your clipboard to paste where you want "
         "it."},
        {WriteFailure::fieldChanged(), "You kept writing, so your text was left as it is. The rewrite is on your clipboard."},
        {WriteFailure::notImplemented(), "Rewriting isn't supported on this platform yet."},
        // A document's paragraph, a page's whole field and a selection are named as what they are,
        // with what the user can select instead.
        {WriteFailure::objectsInParagraph("a footnote"),
         "This paragraph holds a footnote, which a rewrite would lose, so nothing was changed. Select the words beside "
         "it alone and try again."},
        {WriteFailure::objectsInParagraph("a line break"),
         "This paragraph holds a line break, which a rewrite would lose, so nothing was changed. Select the words of one "
         "line and try again."},
        {WriteFailure::objectsInField("nested blocks"),
         "This field holds nested blocks, which a rewrite would lose, so nothing was changed. Select words in a "
         "paragraph without it and try again."},
        {WriteFailure::objectsInField("a table"),
         "This field holds a table, which a rewrite would lose, so nothing was changed. Select the words in one cell and "
         "try again."},
        {WriteFailure::objectsInSelection("a comment"),
         "The words you selected hold a comment, which a rewrite would lose, so nothing was changed. Select the words "
         "beside it alone and try again."},
        {WriteFailure::trackedChanges(),
         "This paragraph holds tracked changes, and a rewrite would be recorded beside them as changes of its own, so "
         "nothing was changed. Accept or reject the changes in it and turn off track changes, then try again."},
    };
    for (const auto& [failure, message] : rows) EXPECT_EQ(failure.errorDescription(), message);
    // Same kind, different app: equality has to look at the name as well.
    EXPECT_NE(WriteFailure::appChanged("Mail"), WriteFailure::appChanged("Notes"));
    EXPECT_EQ(WriteFailure::appChanged("Mail").kind, WriteFailure::Kind::appChanged);
}

TEST(Models, TriggerKeyCases) {
    EXPECT_EQ(TriggerKey::formality(2).kind, TriggerKey::Kind::formality);
    EXPECT_EQ(TriggerKey::formality(2).digit, 2);
    EXPECT_EQ(TriggerKey::text("\t").typed, "\t");
    // The digit and the typed text take part in equality, so two keys of one kind are not
    // interchangeable; keys without contents are equal whenever their kind is.
    EXPECT_NE(TriggerKey::formality(1), TriggerKey::formality(2));
    EXPECT_NE(TriggerKey::text("a"), TriggerKey::text("b"));
    EXPECT_EQ(TriggerKey::escape(), TriggerKey::escape());
    EXPECT_NE(TriggerKey::enter(), TriggerKey::other());
}

}  // namespace
}  // namespace scrivlet
