// One application object for the modes' test program, on the offscreen platform the renders use.
#include <gtest/gtest.h>

#include <QApplication>

#include "desktop/render/RenderHarness.h"

namespace scrivlet::modes {
namespace {

class QtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        render::prepareEnvironment();
        static int argc = 1;
        static char name[] = "test_modes";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QApplication* app_ = nullptr;
};

[[maybe_unused]] auto* const gQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
}  // namespace scrivlet::modes
