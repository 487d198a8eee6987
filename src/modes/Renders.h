#pragma once
// The off-screen renders of the program's windows and panes, one mode a flag: each poses the
// sample data its view needs, builds the view through the view's own builder, writes the PNG at
// the path after its flag (light, or dark with "--dark") and undoes what it posed. Each answers
// the exit status: 0 when the PNG was written, 1 otherwise.
#include <memory>

#include "core/foundation/CommandLine.h"

namespace scrivlet::rules {
class RulesEditor;
}

namespace scrivlet::modes::renders {

int settings(const CommandLine::Args& args);     // "--render-settings", with "--state"
int overview(const CommandLine::Args& args);     // "--render-overview", with "--state"
int window(const CommandLine::Args& args);       // "--render-window", with "--tab" and "--state"
int sidebar(const CommandLine::Args& args);      // "--render-sidebar", with "--signed-in" and "--state"
int rules(const CommandLine::Args& args);        // "--render-rules", with "--empty", "--many", "--editing",
                                                 // "--team-list" and "--tab"
int team(const CommandLine::Args& args);         // "--render-team"
int quiz(const CommandLine::Args& args);         // "--render-quiz", with "--page" and "--team"
int signIn(const CommandLine::Args& args);       // "--render-signin", with "--state"
int welcomeBack(const CommandLine::Args& args);  // "--render-welcome-back"
int memory(const CommandLine::Args& args);       // "--render-memory", with "--state" (default "counted")
int reveal(const CommandLine::Args& args);       // "--render-reveal"
int insights(const CommandLine::Args& args);     // "--render-insights", with "--state"
int survey(const CommandLine::Args& args);       // "--render-survey", with "--page" and "--answered"

// The rules editor as "--render-rules" poses and builds it (its pane built), for the render and
// for tests that read its model. Sets the personal rules' preview for the rest of the process.
std::shared_ptr<rules::RulesEditor> posedRulesEditor(const CommandLine::Args& args);

}  // namespace scrivlet::modes::renders
