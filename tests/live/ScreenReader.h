#pragma once
// The desktop's screen reader (Orca) on the live desktop, as a blind user runs it beside the
// program: on the desktop's own display, session bus and accessibility bus, with settings of its
// own in the test's folder, and a speech server that makes no sound and writes what would have
// been spoken to a file (apps/orca_speech_log.py). A test marks where a step begins, then waits
// for words among the lines spoken since.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LiveApps.h"

namespace scrivlet::live {

inline const char* const kScreenReader = "/usr/bin/orca";

class ScreenReader {
public:
    // Started in `folder` and ready once it says it is on; none when it is not installed or did
    // not come up within the time.
    static std::unique_ptr<ScreenReader> start(const std::filesystem::path& folder) {
        if (!std::filesystem::exists(kScreenReader)) return nullptr;
        std::unique_ptr<ScreenReader> reader(new ScreenReader(folder));
        const auto prefs = folder / "orca";
        std::filesystem::create_directories(prefs);
        // Speech through the logging server only (never the machine's speech daemon or sound),
        // no sound player, no braille, and key echo off so the keys a test types are not
        // mistaken for what the program says.
        std::ofstream(prefs / "user-settings.conf")
            << R"({"general": {"speechServerFactory": "orca_speech_log", "enableSpeech": true, "enableBraille": false,)"
               R"( "enableSound": false,)"
               R"( "enableKeyEcho": false, "enableEchoByCharacter": false, "enableEchoByWord": false,)"
               R"( "onlySpeakDisplayedText": false,)"
               R"( "profile": ["Default", "default"], "activeProfile": ["Default", "default"],)"
               R"( "startingProfile": ["Default", "default"]},)"
               R"( "profiles": {"default": {"profile": ["Default", "default"]}}, "keybindings": {}, "pronunciations": {}})";
        // Through its launcher, which would refuse to start beside a copy on another desktop, run
        // by the launcher's own interpreter (the one that has the screen reader's modules).
        std::vector<std::string> command{"env", "SCRIVLET_SPEECH_LOG=" + reader->speech_.string(),
                                         "PYTHONPATH=" LIVE_SOURCE_DIR "/apps"};
        for (const auto& word : interpreter()) command.push_back(word);
        for (const std::string& word : {std::string(LIVE_SOURCE_DIR "/apps/orca_beside_others.py"), std::string("-u"),
                                       prefs.string(), "--debug-file=" + reader->debug_.string()})
            command.push_back(word);
        reader->process_ = BackgroundTool::start(command);
        if (!reader->process_) return nullptr;
        if (!waitUntil([&] { return reader->heardSince(0, "Screen reader on"); }, 90)) return nullptr;
        return reader;
    }

    // Stopped; its debug log is whole only then.
    void stop() { process_.reset(); }

    // The lines spoken so far ("speak" lines: the words alone).
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(readWhole(speech_.string()));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("speak\t", 0) == 0) out.push_back(line.substr(6));
        return out;
    }
    std::size_t mark() const { return lines().size(); }
    std::vector<std::string> linesSince(std::size_t from) const {
        auto all = lines();
        return from < all.size() ? std::vector<std::string>(all.begin() + long(from), all.end()) : std::vector<std::string>{};
    }
    // Whether a line spoken since `from` holds the words.
    bool heardSince(std::size_t from, const std::string& words) const {
        for (const auto& line : linesSince(from))
            if (line.find(words) != std::string::npos) return true;
        return false;
    }
    bool waitHeard(std::size_t from, const std::string& words, double seconds = 30) const {
        return waitUntil([&] { return heardSince(from, words); }, seconds);
    }
    std::string debugLog() const { return readWhole(debug_.string()); }

    static std::string joined(const std::vector<std::string>& lines) {
        std::string out;
        for (const auto& l : lines) out += "\n    \u00ab" + l + "\u00bb";
        return out.empty() ? " (nothing)" : out;
    }

private:
    // The words of the launcher's "#!" line; python3 when it has none.
    static std::vector<std::string> interpreter() {
        std::ifstream in(kScreenReader);
        std::string line;
        std::getline(in, line);
        if (line.rfind("#!", 0) != 0) return {"python3"};
        std::istringstream words(line.substr(2));
        std::vector<std::string> out;
        for (std::string word; words >> word;) out.push_back(word);
        return out.empty() ? std::vector<std::string>{"python3"} : out;
    }

    explicit ScreenReader(const std::filesystem::path& folder)
        : speech_(folder / "spoken.txt"), debug_(folder / "orca-debug.txt") {}

    std::filesystem::path speech_, debug_;
    std::unique_ptr<BackgroundTool> process_;
};

}  // namespace scrivlet::live
