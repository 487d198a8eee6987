// The browser sign-in's page is opened without its one-time state on any command line: a fake
// browser records the command line it was given, and another account (the user nobody) tries to
// finish the sign-in with everything it can read there.
#ifdef SCRIVLET_PROXY_X11
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "ServiceFixture.h"
#include "backends/x11/PrivateOpen.h"
#include "core/account/SignIn.h"

extern char** environ;

namespace scrivlet::proxy {
namespace {

using testing::ScopedEnv;

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeScript(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
}

TEST(SignInOpenerCommand, TheHandlersExecLineGetsThePageInPlaceOfItsFieldCodes) {
    const std::string url = "file:///run/p/signin.html", path = "/run/p/signin.html";
    struct Case {
        std::string exec;
        std::vector<std::string> command;
    };
    const Case cases[] = {
        {"/usr/bin/browser %u", {"/usr/bin/browser", url}},
        {"browser --new-window %U", {"browser", "--new-window", url}},
        {"browser %f", {"browser", path}},
        {"browser", {"browser", url}},
        {"\"/opt/My Browser/run\" --class=%c %i %u", {"/opt/My Browser/run", "--class=", url}},
        {"env A=\"x\\\"y\" browser 100%% %u", {"env", "A=x\"y", "browser", "100%", url}},
        {"browser\\s%u", {"browser", url}},
        {"\"unclosed %u", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(x11::execCommand(c.exec, url, path), c.command) << c.exec;
}

class SignInOpener : public testing::ServiceFixture {};

TEST_F(SignInOpener, AnotherAccountFindsNothingOnTheBrowsersCommandLineToFinishTheSignInWith) {
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "another account is played by the user nobody, which takes root and setpriv";
    // Everything above the page's own folder lets every account through, as /run/user does: a
    // folder of the test's own in /tmp (the test's temporary folder is closed to others).
    std::string shared = "/tmp/lumeno-signin-XXXXXX";
    ASSERT_TRUE(::mkdtemp(shared.data()));
    const std::shared_ptr<void> removed(nullptr, [&](void*) { std::filesystem::remove_all(shared); });
    ::chmod(shared.c_str(), 0711);
    const std::string bin = shared + "/bin", share = shared + "/share", run = shared + "/run";
    const std::string record = shared + "/command-line";
    for (const auto& folder : {bin, share, share + "/applications", run}) ::mkdir(folder.c_str(), 0755);
    writeScript(bin + "/xdg-mime", "[ \"$*\" = 'query default x-scheme-handler/http' ] && echo fake-browser.desktop\n");
    writeScript(bin + "/fake-browser", "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + "'\n");
    std::ofstream(share + "/applications/fake-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fake browser\nExec=fake-browser --new-tab %u\n";
    const std::string path = bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    ScopedEnv pathEnv("PATH", path.c_str()), dataHome("XDG_DATA_HOME", share.c_str()),
        dataDirs("XDG_DATA_DIRS", share.c_str()), runtime("XDG_RUNTIME_DIR", run.c_str());

    const std::string token = registered();
    const auto started = Account::startBrowserSignIn();
    ASSERT_TRUE(std::holds_alternative<Account::BrowserStarted>(started));
    const auto& sign = std::get<Account::BrowserStarted>(started);
    ASSERT_EQ(x11::openPrivately(sign.url), std::nullopt);
    const std::string words = fileText(record);

    // Another account, with the command line as every account reads it in /proc.
    const std::string said = (dir / "thief.txt").string();
    std::vector<std::string> args{"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                  SIGNIN_THIEF, std::to_string(standIn->port())};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, record.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << fileText(said);
    EXPECT_NE(fileText(said).find("cannot read " + run + "/lumeno-pages-"), std::string::npos) << fileText(said);
    EXPECT_FALSE(standIn->accounts().signedInEmail(token)) << fileText(said);
    EXPECT_EQ(words.find(sign.state), std::string::npos) << words;
    ASSERT_NE(words.find("--new-tab\nfile://"), std::string::npos) << words;

    // The page itself, for this user's browser alone, goes on to the sign-in page.
    const std::string page = words.substr(words.find("file://") + 7, words.find(".html") + 5 - words.find("file://") - 7);
    struct stat pageStat {}, folderStat {};
    ASSERT_EQ(::stat(page.c_str(), &pageStat), 0) << page;
    ASSERT_EQ(::stat(page.substr(0, page.rfind('/')).c_str(), &folderStat), 0);
    EXPECT_EQ(pageStat.st_mode & 0777, 0600u);
    EXPECT_EQ(folderStat.st_mode & 0777, 0700u);
    EXPECT_NE(fileText(page).find("url=" + sign.url + "\""), std::string::npos) << fileText(page);
    httplib::Client browser("127.0.0.1", standIn->port());
    EXPECT_EQ(browser.Get(sign.url.substr(sign.url.find("/signin")))->status, 200);
    // On to the program's own listener, or a page that says it is done.
    const auto posted = browser.Post("/signin", "state=" + sign.state + "&email=noor%40example.org",
                                     "application/x-www-form-urlencoded");
    EXPECT_TRUE(posted->status == 302 || posted->status == 200) << posted->status;
    EXPECT_EQ(standIn->accounts().signedInEmail(token), "noor@example.org");
    Account::stopBrowserSignIn();
}

}  // namespace
}  // namespace scrivlet::proxy
#endif
