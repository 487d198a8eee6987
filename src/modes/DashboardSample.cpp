/*
 * Puts fixed sample figures in place of the machine's own for as long as a Pose lives. row chooses
 * the figures by state, days turns their daily counts into dated entries, and the Pose constructor
 * passes them to the settings, the memory and the statistics. The temporary memory has to exist
 * before the seed, so that the sample goes there. One pose should end before the next begins,
 * because the statistics preview is shared by the whole program.
 */
#include "modes/DashboardSample.h"

#include <ctime>

#include "core/account/Stats.h"
#include "desktop/kit/Charts.h"
#include "platform/Clock.h"

namespace scrivlet::modes::DashboardSample {
namespace {

struct Row {
    const char* memory;
    bool celebrated;
    // In each sample the counts in apps add up to rewrites, as in 30 + 18 + 10 + 6 = 64. The days
    // may total less, 184 of 486 for "member". Keep the first rule when changing figures.
    long long rewrites, draftWords, resultWords;
    std::vector<long long> days;
    std::map<std::string, long long> apps;
};

const Row& row(const std::string& state) {
    static const Row empty{"fresh", false, 0, 0, 0, {}, {}};
    static const Row tighter{"counted", false, 64, 2240, 1710, {8, 14, 12, 16, 14},
                             {{"Slack", 30}, {"Mail", 18}, {"WhatsApp", 10}, {"Teams", 6}}};
    static const Row member{"written", true, 486, 9720, 8310,
                            {14, 18, 0, 0, 16, 20, 15, 17, 19, 0, 0, 22, 18, 25},
                            {{"Slack", 190}, {"Mail", 120}, {"Notion", 96}, {"ChatGPT", 80}}};
    static const Row counted{"written", true, 412, 6180, 7416,
                             {9, 12, 0, 0, 11, 14, 8, 10, 13, 6, 9, 15, 12, 21},
                             {{"Slack", 140}, {"Mail", 96}, {"ChatGPT", 88}, {"Claude", 41}, {"Notion", 27},
                              {"WhatsApp", 20}}};
    if (state == "empty") return empty;
    if (state == "tighter") return tighter;
    if (state == "member") return member;
    return counted;
}

}  // namespace

std::optional<std::string> stateArgument(const CommandLine::Args& args) { return CommandLine::valueAfter(args, "--state"); }

std::string defaultState(const CommandLine::Args& args) { return stateArgument(args).value_or("counted"); }

std::map<std::string, long long> days(const std::vector<long long>& counts) {
    std::map<std::string, long long> out;
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::Clock::current().now());
    std::tm today{};
    localtime_r(&now, &today);
    const std::size_t n = counts.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Whole days back in the local calendar, from the same time of day: a day of 23 or 25
        // hours at a clock change moves no key.
        std::tm day = today;
        // mktime accepts days outside the month: on the 2nd, the first of five counts gets day -2,
        // which becomes the third-last day of the month before.
        day.tm_mday -= static_cast<int>(n - 1 - i);
        // With -1 mktime works out summer time for that date itself. Today's flag could move the
        // time by an hour, and near midnight onto another day.
        day.tm_isdst = -1;
        const std::time_t at = std::mktime(&day);
        if (at == static_cast<std::time_t>(-1)) continue;
        out[Stats::key(std::chrono::system_clock::from_time_t(at))] = counts[i];
    }
    return out;
}

Pose::Pose(const std::string& state) {
    memory_ = std::make_unique<MemoryRender::TemporaryMemory>("scrivlet-dashboard-");
    // Kept as a copy, so memoryFile still answers after restore has dropped the temporary memory.
    memoryFile_ = memory_->path();
    settings_ = std::make_unique<PinnedSettings>();
    settings_->pin("overview.challenges.closed", false);
    // Learning is pinned on before the seed: with the user's own switch off the sample would be
    // refused and the dashboards would show an empty memory.
    settings_->pin("learnsFromWriting", true);
    kit::Charts::setStill(true);

    const Row& sample = row(state);
    MemoryRender::seed(sample.memory);
    settings_->pin("overview.challenges.celebrated", sample.celebrated);
    Stats::setPreview(
        Stats::Snapshot{sample.rewrites, sample.draftWords, sample.resultWords, days(sample.days), sample.apps});
}

Pose::~Pose() { restore(); }

void Pose::restore() {
    // An empty memory_ marks a pose already restored. The destructor then does nothing more and
    // leaves alone a preview that a later pose has set.
    if (!memory_) return;
    settings_.reset();
    memory_.reset();
    Stats::setPreview(std::nullopt);
}

const std::string& Pose::memoryFile() const { return memoryFile_; }

std::unique_ptr<Pose> pose(const std::string& state) { return std::make_unique<Pose>(state); }

}  // namespace scrivlet::modes::DashboardSample
