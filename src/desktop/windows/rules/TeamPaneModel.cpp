/*
 * Turns the roster, rules and usage the account hands over into the short lines the Team pane
 * shows. The functions keep nothing between calls, so a result depends on the arguments, plus the
 * local time zone for roster dates. Roster rows pass through two steps: people() gathers the
 * counts and usageLine() words them. Usage days go to teamTotal() as a sum and to dayLabel() one
 * at a time.
 */
#include "desktop/windows/rules/TeamPaneModel.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "core/account/ServiceOrigin.h"
#include "core/text/Unicode.h"

namespace scrivlet::rules::TeamPaneModel {

std::string shortDate(std::chrono::system_clock::time_point when) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // localtime_r fills the caller's own struct, while localtime would hand out one static buffer
    // shared between threads.
    localtime_r(&t, &local);
    // tm_mon counts from 0, so December is 11 and picks the last name, while tm_mday already
    // counts from 1.
    return std::to_string(local.tm_mday) + " " + kMonths[local.tm_mon];
}

std::vector<Person> people(const Account::Roster& roster) {
    std::vector<Person> out;
    for (std::size_t i = 0; i < roster.devices.size(); ++i) {
        const Account::Device& device = roster.devices[i];
        Person person;
        const std::string when = device.seen ? "Last used " + shortDate(*device.seen) : "Not used yet";
        // Keeps two cases apart: a roster without usage leaves rewrites unset, while a computer
        // missing from existing usage gets 0.
        const Account::DeviceUsage* counts = nullptr;
        if (roster.usage) {
            const auto it = roster.usage->perDevice.find(device.id);
            if (it != roster.usage->perDevice.end()) counts = &it->second;
            person.rewrites = counts ? counts->rewrites : 0;
        }
        person.days = counts ? counts->days : 0;
        if (device.isThisComputer) {
            person.name = "You";
            // Only the first letter is lowered, so "Last used 3 Dec" becomes "last used 3 Dec" and
            // the month keeps its capital.
            person.detail = "This computer · " + text::lower(when.substr(0, 1)) + when.substr(1);
            person.isYou = true;
            out.push_back(std::move(person));
            continue;
        }
        // A name of nothing but spaces and tabs counts as no name, so the row falls back to the
        // email.
        const std::string name = device.name ? text::trimmed(*device.name, text::TrimSet::spacesAndTabs) : std::string();
        const std::string email = device.email.value_or("");
        if (!name.empty()) {
            person.name = name;
            person.detail = email.empty() ? when : email + " · " + when;
        } else if (!email.empty()) {
            person.name = email;
            person.detail = when;
        } else {
            // The number is the place in the whole roster, named computers included: a nameless
            // third device is "Computer 3" even when it is the only one.
            person.name = "Computer " + std::to_string(i + 1);
            person.detail = when + " · " + device.id.substr(0, 6);
        }
        out.push_back(std::move(person));
    }
    return out;
}

std::string usageLine(const Person& person, const Grouped& grouped) {
    // Tests whether a count exists, not its value: a count of 0 still gives "0 rewrites · 0 days".
    if (!person.rewrites) return {};
    return grouped(*person.rewrites) + " rewrites · " + std::to_string(person.days) + (person.days == 1 ? " day" : " days");
}

RulesCard rulesCard(const std::vector<Rule>& items, bool member) {
    RulesCard card;
    for (std::size_t i = 0; i < items.size() && i < 5; ++i)
        card.lines.push_back({items[i].app.empty() ? "Every app" : items[i].app, items[i].text});
    // Eight rules give five lines and "and 3 more"; exactly five leave this empty.
    if (items.size() > 5) card.more = "and " + std::to_string(items.size() - 5) + " more";
    if (items.empty())
        card.empty = member ? "No team rules yet. Whoever runs your team adds them, and your rewrites follow them."
                            : "No team rules yet. Add your house style once, for everyone.";
    return card;
}

long long teamTotal(const Account::TeamUsage& usage) {
    long long sum = 0;
    for (const auto& [day, count] : usage.daily) sum += count;
    return sum;
}

std::string dayLabel(const std::string& key, long long count, const Grouped& grouped) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string day = key;
    const auto digits = [&](std::size_t from, std::size_t n) {
        for (std::size_t i = from; i < from + n; ++i)
            if (key[i] < '0' || key[i] > '9') return false;
        return true;
    };
    // The length test must come first, since digits() indexes the key unchecked. The digit tests
    // also keep stoi from throwing on letters.
    if (key.size() == 10 && key[4] == '-' && key[7] == '-' && digits(0, 4) && digits(5, 2) && digits(8, 2)) {
        using namespace std::chrono;
        const year_month_day date{year{std::stoi(key.substr(0, 4))}, month{static_cast<unsigned>(std::stoi(key.substr(5, 2)))},
                                  std::chrono::day{static_cast<unsigned>(std::stoi(key.substr(8, 2)))}};
        // Digits alone can still name no real day: "2025-02-30" fails here and is shown as it
        // came.
        if (date.ok()) {
            // The weekday comes from the calendar date alone, so the viewer's time zone cannot
            // shift it. c_encoding() gives 0 for Sunday, matching kDays: "2024-12-03" gives 2,
            // hence "Tue 3 Dec".
            const weekday wd{sys_days{date}};
            day = std::string(kDays[wd.c_encoding()]) + " " + std::to_string(static_cast<unsigned>(date.day())) + " " +
                  kMonths[static_cast<unsigned>(date.month()) - 1];
        }
    }
    return day + " · " + grouped(count) + (count == 1 ? " rewrite" : " rewrites");
}

std::string renamed(const std::string& name, bool saved) {
    if (!saved) return kNameNotSaved;
    return name.empty() ? "Team name cleared." : "Saved. Your team is called " + name + ".";
}

bool nameRowShown(const std::optional<Account::Roster>& roster) { return roster && roster->owner; }

// An unset optional compares unequal to true, so unknown ownership refuses just like a known
// false.
bool mayRename(const std::optional<bool>& isOwner) { return isOwner == true; }

std::string privacyPage() { return Account::webPage("/privacy"); }

}  // namespace scrivlet::rules::TeamPaneModel
