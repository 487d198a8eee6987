#include <QWidget>
#include <memory>

#include "modes/MemoryRender.h"
#include "modes/OffscreenRender.h"
#include "modes/Renders.h"
#include "desktop/windows/ProfileReveal.h"

namespace scrivlet::modes::renders {
namespace {

const Memory::Profile& revealProfile() {
    static const Memory::Profile profile = [] {
        Memory::Profile p;
        p.voice =
            "write in lower case throughout, including the first word of sentences. use short sentences and keep "
            "drafts brief. omit greetings unless essential.";
        p.vocabulary = {"kelp", "QA", "testflight", "appcast", "wrangler"};
        p.samplesSeen = 6;
        return p;
    }();
    return profile;
}

}  // namespace

int reveal(const CommandLine::Args& args) {
    OffscreenRender render(args, "--render-reveal");
    // Removed again on every way out of this function, a failed write included.
    MemoryRender::TemporaryMemory file("scrivlet-reveal-");
    if (MemoryRender::seedProfile(revealProfile()) != 0) return 1;
    const auto sheet = windows::ProfileReveal::create();
    // Built for the profile as read back from the temporary store.
    std::unique_ptr<QWidget> view(sheet->renderForReview());
    return render.write(*view, std::nullopt, "reveal");
}

}  // namespace scrivlet::modes::renders
