#pragma once
// How the program classifies applications, AI sites and browser windows, shown from the command
// line: "--hosts" runs a fixed table of web hosts through the AI-site matcher, "--titles" a fixed
// table of browser window titles through the profile resolution. Each prints its table with a
// mark per row and "N/M correct", and answers 0 when every row is right, else 1. The runners
// take their table as a parameter so a wrong row shows what a failure looks like.
#include <string>
#include <vector>

#include "core/foundation/Enums.h"

namespace scrivlet::DryRun {

struct HostRow {
    std::string host;
    bool expectsAI = false;
    std::string note;
};

struct TitleRow {
    std::string title;  // a Chrome window title
    RewriteMode expected = RewriteMode::generic;
};

const std::vector<HostRow>& hostFixture();    // 21 rows
const std::vector<TitleRow>& titleFixture();  // 12 rows

int hosts(const std::vector<HostRow>& rows);
int hosts();
int titles(const std::vector<TitleRow>& rows);
int titles();

}  // namespace scrivlet::DryRun
