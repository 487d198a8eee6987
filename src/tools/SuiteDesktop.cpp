#include "tools/SuiteDesktop.h"

namespace scrivlet::tools {

using platform::fixture::FixtureDesktop;

SuiteDesktop::SuiteDesktop() : desktop_(std::make_unique<FixtureDesktop>(environment_.clockPtr())) {
    desktop_->addApp({.pid = kFrontmostPid, .bundleID = "com.apple.Terminal", .name = "Terminal"});
    desktop_->addApp({.pid = kOtherPid, .bundleID = "com.apple.mail", .name = "Mail"});
    desktop_->setFrontmost(kFrontmostPid);
    desktop_->install();
}

SuiteDesktop::~SuiteDesktop() { desktop_->uninstall(); }

}  // namespace scrivlet::tools
