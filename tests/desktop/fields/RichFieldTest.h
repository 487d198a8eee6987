#pragma once
// An application in front with one window, the user's own words on the clipboard, and a field
// read and written as the session does it: for the tests of rich fields and mail replies, whose
// fields are read back as their blocks' HTML.
#include <optional>
#include <string>
#include <string_view>

#include "FieldTestSupport.h"
#include "core/foundation/Models.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/TextWriter.h"
#include "platform/Pasteboard.h"
#include "support/TempDir.h"

namespace scrivlet::testing {

inline constexpr std::string_view kUsersClipboard = "the user's own clipboard";

class RichFieldTest : public FieldTest {
protected:
    struct App {
        std::int32_t pid = 0;
        std::string bundleID;
        std::string name;
        std::string windowTitle;
    };
    RichFieldTest(const App& app, AppProfile profile) : target{app.pid, app.name}, profile(std::move(profile)) {
        desktop.addApp({app.pid, app.bundleID, app.name});
        window = desktop.addWindow(app.pid, {.title = app.windowTitle});
        desktop.setFrontmost(app.pid);
        userCopied(kUsersClipboard);
    }
    ~RichFieldTest() override {
        TextWriter::setStagedHTML(std::nullopt);
        TextWriter::setStagedCustom(std::nullopt);
    }

    void userCopied(std::string_view text) {
        auto board = platform::Pasteboard::current();
        board->clear();
        board->writeItems({{{std::string(platform::PasteboardType::plainText), bytes(text)}}});
    }
    std::optional<std::string> clipboard() {
        return platform::Pasteboard::current()->string(platform::PasteboardType::plainText);
    }
    std::optional<Composer> describe(platform::fixture::ElementId field) {
        return ComposerLocator(true).describe(handle(field), profile);
    }
    std::string blocks(platform::fixture::ElementId field) {
        return ComposerLocator::descendantBlocks(handle(field), 8000, true).html;
    }
    // The rewrite written over the composer's draft and undone: the field's blocks read `written`
    // after the write and `before` again after the undo, and the clipboard is the user's once the
    // undo's hold on it is over.
    void expectWrittenAndUndone(platform::fixture::ElementId field, const Composer& c, std::string_view rewrite,
                                const std::string& written, const std::string& before) {
        const auto result = TextWriter::write(rewrite, c, c.originalFullValue, target);
        EXPECT_EQ(blocks(field), written);
        EXPECT_TRUE(TextWriter::revert(result.before, c, target));
        EXPECT_EQ(blocks(field), before);
        env.advance(platform::Seconds(30));
        EXPECT_EQ(clipboard(), kUsersClipboard);
    }

    const WriteTarget target;
    platform::fixture::ElementId window = 0;
    AppProfile profile;
    ScopedEnv noForce{"GW_FORCE_CLIPBOARD", nullptr};
};

}  // namespace scrivlet::testing
