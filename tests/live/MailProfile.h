#pragma once
// The mail client's profile for the live tests and benches: one local identity, so that a new
// message can be written; nothing is ever sent.
#include <fstream>
#include <string>

namespace scrivlet::live {

// Writes the profile's preferences into `folder` (which exists).
inline void writeLocalMailProfile(const std::string& folder) {
    std::ofstream(folder + "/user.js") << "user_pref(\"mail.account.account1.identities\", \"id1\");\n"
                                          "user_pref(\"mail.account.account1.server\", \"server1\");\n"
                                          "user_pref(\"mail.accountmanager.accounts\", \"account1\");\n"
                                          "user_pref(\"mail.accountmanager.defaultaccount\", \"account1\");\n"
                                          "user_pref(\"mail.identity.id1.fullName\", \"Test\");\n"
                                          "user_pref(\"mail.identity.id1.useremail\", \"test@example.com\");\n"
                                          "user_pref(\"mail.identity.id1.valid\", true);\n"
                                          "user_pref(\"mail.identity.id1.compose_html\", true);\n"
                                          "user_pref(\"mail.server.server1.type\", \"none\");\n"
                                          "user_pref(\"mail.server.server1.hostname\", \"Local Folders\");\n"
                                          "user_pref(\"mail.server.server1.name\", \"Local Folders\");\n"
                                          "user_pref(\"mail.server.server1.userName\", \"nobody\");\n"
                                          "user_pref(\"mail.shell.checkDefaultClient\", false);\n"
                                          "user_pref(\"mail.provider.suppress_dialog_on_startup\", true);\n"
                                          "user_pref(\"mailnews.start_page.enabled\", false);\n";
}

}  // namespace scrivlet::live
