/*
 * Resolves each settings access in two steps: a handle on the standard suite looks at the volatile
 * overlay first, if one is laid, and otherwise the call goes to the store the handle holds. The
 * typed readers all fetch the raw JSON value through object() and convert it by its type, and the
 * typed writers all go through set(), so only the raw access functions deal with the overlay. One
 * global mutex guards which store and overlay are in use; each overlay has its own mutex for its
 * contents. The global mutex is released before an overlay's is taken.
 */
#include "platform/Defaults.h"
#include "platform/VolatileOverlay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

namespace scrivlet::platform {

using json = nlohmann::json;
using Change = std::function<std::optional<json>(std::optional<json>)>;

// ---------------------------------------------------------------------------------------------
// MemoryDefaultsStore

struct MemoryDefaultsStore::State {
    // Guards the whole map of suites; every operation holds it from start to end, so a read
    // returns a copy that stays valid after the lock is gone.
    std::mutex mutex;
    std::map<std::string, std::map<std::string, json>> suites;
};

// Constructor and destructor are defined here because State is incomplete in the header, and the
// unique_ptr needs the full type to delete it.
MemoryDefaultsStore::MemoryDefaultsStore() : state_(std::make_unique<State>()) {}
MemoryDefaultsStore::~MemoryDefaultsStore() = default;

std::optional<json> MemoryDefaultsStore::read(const std::string& suite, const std::string& key) {
    std::lock_guard lock(state_->mutex);
    auto s = state_->suites.find(suite);
    if (s == state_->suites.end()) return std::nullopt;
    auto k = s->second.find(key);
    if (k == s->second.end()) return std::nullopt;
    return k->second;
}

void MemoryDefaultsStore::write(const std::string& suite, const std::string& key, const json& value) {
    std::lock_guard lock(state_->mutex);
    state_->suites[suite][key] = value;
}

void MemoryDefaultsStore::remove(const std::string& suite, const std::string& key) {
    std::lock_guard lock(state_->mutex);
    auto s = state_->suites.find(suite);
    if (s == state_->suites.end()) return;
    s->second.erase(key);
    // The last key takes its suite with it, so no empty suite stays in the map.
    if (s->second.empty()) state_->suites.erase(s);
}

std::vector<std::string> MemoryDefaultsStore::keys(const std::string& suite) {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> out;
    auto s = state_->suites.find(suite);
    if (s == state_->suites.end()) return out;
    for (const auto& [k, v] : s->second) out.push_back(k);
    return out;
}

void MemoryDefaultsStore::removeSuite(const std::string& suite) {
    std::lock_guard lock(state_->mutex);
    state_->suites.erase(suite);
}

// The mutex stays held while `change` runs, which makes the step atomic; a `change` that calls
// back into this store would lock the same mutex again and hang.
void MemoryDefaultsStore::update(const std::string& suite, const std::string& key, const Change& change) {
    std::lock_guard lock(state_->mutex);
    auto& entries = state_->suites[suite];
    auto k = entries.find(key);
    std::optional<json> current;
    if (k != entries.end()) current = k->second;
    std::optional<json> next = change(std::move(current));
    if (next) entries[key] = std::move(*next);
    else if (k != entries.end()) entries.erase(key);
    // The lookup at the top creates the suite when it is missing, so it is dropped again if
    // `change` answered none and nothing else is in it.
    if (entries.empty()) state_->suites.erase(suite);
}

// ---------------------------------------------------------------------------------------------
// The installed store and the volatile overlay

namespace {

// A key has three states here: an entry with a value hides the store's value, an entry holding
// none marks a removal, and no entry lets the store's value through unless hidesBase is set.
struct Overlay {
    std::mutex mutex;
    std::map<std::string, std::optional<json>> layer;  // none: removed in the overlay
    bool hidesBase = false;                            // the suite was removed in the overlay
};

struct Globals {
    std::mutex mutex;
    std::shared_ptr<DefaultsStore> installed;
    std::shared_ptr<DefaultsStore> fileStore;  // made at first need
    std::shared_ptr<Overlay> overlay;
};

Globals& globals() {
    static auto* g = new Globals;  // never destroyed: settings may be read during exit
    return *g;
}

// Returns shared ownership, so a call that has already fetched the overlay can finish on it even
// if another thread clears it meanwhile. Suites other than the standard one get nullptr and go
// straight to their store.
std::shared_ptr<Overlay> overlayFor(const std::string& suite) {
    if (suite != Defaults::kStandardSuite) return nullptr;
    auto& g = globals();
    std::lock_guard lock(g.mutex);
    return g.overlay;
}

// ---- conversions ----

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lowered(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The whole string is an optional sign and decimal digits, not all zero.
bool isNonZeroIntegerText(const std::string& s) {
    // Checks characters rather than computing a value, so a digit string of any length works
    // without overflow. "007" and "-2" pass; "-0", "+", "1.5" and " 1" do not.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i == s.size()) return false;
    bool nonZero = false;
    for (; i < s.size(); ++i) {
        if (!isDigit(s[i])) return false;
        if (s[i] != '0') nonZero = true;
    }
    return nonZero;
}

// Casting a double outside the int64 range is undefined, so the ends are handled first. The upper
// test is >= because 2^63 is exact as a double while the int64 maximum is not; the lower is <
// because -2^63 itself fits. NaN gives 0 and -2.7 gives -2.
std::int64_t clampToInt64(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (d < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);  // truncates towards 0
}

// Leading white space, an optional sign, decimal digits: those digits (clamped); anything else 0.
std::int64_t leadingInteger(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    constexpr std::uint64_t limitPos = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // A negative number may reach a magnitude one larger than a positive one, since int64 runs
    // from -2^63 to 2^63 - 1.
    const std::uint64_t limit = negative ? limitPos + 1 : limitPos;
    std::uint64_t value = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        std::uint64_t digit = static_cast<std::uint64_t>(s[i] - '0');
        // Tests before multiplying, so the value never passes the limit. For "9223372036854775808"
        // the last digit is 8: (limit - 8) / 10 is 922337203685477579, the value so far is
        // 922337203685477580, and the result saturates at the maximum. With a last digit of 7 the
        // quotient is 922337203685477580 and the digit is accepted.
        if (value > (limit - digit) / 10) {
            value = limit;  // saturate, and skip the remaining digits
            break;
        }
        value = value * 10 + digit;
    }
    if (!negative) return static_cast<std::int64_t>(value);
    // The magnitude 2^63 has no positive int64 to negate, so the minimum is returned directly.
    if (value == limitPos + 1) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(value);
}

// The whole string (white space around it allowed) as a decimal number: an optional sign, then
// digits with an optional point and exponent. No hex, no "inf"/"nan".
std::optional<double> decimalNumber(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    bool negative = false;
    // The sign is taken by hand because from_chars does not accept a leading '+'. The check after
    // it demands a digit or point, which keeps out "inf", "nan" and a second sign as in "+-5".
    if (b < e && (s[b] == '+' || s[b] == '-')) negative = s[b++] == '-';
    if (b == e || !(isDigit(s[b]) || s[b] == '.')) return std::nullopt;
    double value = 0;
    auto [ptr, ec] = std::from_chars(s.data() + b, s.data() + e, value, std::chars_format::general);
    // The parse must use up the whole trimmed text: "0x10" stops at the 'x' and gives none. A
    // number out of range, such as "1e999", gives none as well, while " -.5 " gives -0.5.
    if (ec != std::errc() || ptr != s.data() + e || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

std::optional<std::string> decimalText(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    // Fixed notation writes out all the zeros of very large and very small doubles, over 300
    // characters at the extremes, and the buffer holds the longest of them. A stored 2.0 becomes
    // "2".
    char buf[512];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    if (ec != std::errc()) return std::nullopt;
    return std::string(buf, ptr);
}

}  // namespace

std::shared_ptr<DefaultsStore> Defaults::store() {
    auto& g = globals();
    std::lock_guard lock(g.mutex);
    if (g.installed) return g.installed;
    // Made under the lock, so threads racing for the first use share one file store. It is kept
    // while another store is installed and comes back into use when that one is removed.
    if (!g.fileStore) g.fileStore = std::make_shared<FileDefaultsStore>(FileDefaultsStore::defaultFolder());
    return g.fileStore;
}

void Defaults::installStore(std::shared_ptr<DefaultsStore> store) {
    // Declared before the lock, so it is destroyed after the unlock: if this was the last
    // reference, the old store's destructor runs without the global mutex and may itself use
    // defaults. The overlay functions below keep the same order.
    std::shared_ptr<DefaultsStore> old;
    auto& g = globals();
    std::lock_guard lock(g.mutex);
    old = std::exchange(g.installed, std::move(store));
}

std::shared_ptr<DefaultsStore> Defaults::installedStore() {
    auto& g = globals();
    std::lock_guard lock(g.mutex);
    return g.installed;
}

void Defaults::layVolatileOverlay() {
    auto& g = globals();
    std::lock_guard lock(g.mutex);
    if (!g.overlay) g.overlay = std::make_shared<Overlay>();
}

void Defaults::clearVolatileOverlay() {
    std::shared_ptr<Overlay> old;
    auto& g = globals();
    std::lock_guard lock(g.mutex);
    old = std::exchange(g.overlay, nullptr);
}

bool Defaults::hasVolatileOverlay() {
    auto& g = globals();
    std::lock_guard lock(g.mutex);
    return g.overlay != nullptr;
}

// Takes a snapshot of the overlay's entries and flag under its lock; none means no overlay is
// laid, and restoreVolatileOverlay() given that none removes whatever overlay is there.
std::optional<VolatileLayer> volatileOverlay() {
    const auto ov = overlayFor(Defaults::kStandardSuite);
    if (!ov) return std::nullopt;
    std::lock_guard lock(ov->mutex);
    return VolatileLayer{ov->layer, ov->hidesBase};
}

void restoreVolatileOverlay(const std::optional<VolatileLayer>& layer) {
    std::shared_ptr<Overlay> fresh;
    if (layer) {
        // Builds a new overlay rather than refilling the current one, so a call still working on
        // the old overlay does not see its contents swapped midway.
        fresh = std::make_shared<Overlay>();
        fresh->layer = layer->entries;
        fresh->hidesBase = layer->hidesBase;
    }
    std::shared_ptr<Overlay> old;
    auto& g = globals();
    std::lock_guard lock(g.mutex);
    old = std::exchange(g.overlay, std::move(fresh));
}

// The store is fixed when the handle is made, so installing another store later does not redirect
// it; the overlay, by contrast, is looked up at each access.
Defaults::Defaults(std::shared_ptr<DefaultsStore> store, std::string suite)
    : store_(std::move(store)), suite_(std::move(suite)) {}

Defaults Defaults::standard() { return Defaults(store(), kStandardSuite); }

std::optional<Defaults> Defaults::suite(const std::string& name) {
    if (name.empty() || name == kStandardSuite) return std::nullopt;
    return Defaults(store(), name);
}

void Defaults::removeSuite(const std::string& name) {
    if (name.empty()) return;
    if (auto ov = overlayFor(name)) {
        std::lock_guard lock(ov->mutex);
        // With an overlay laid the store's suite is left alone: the entries go and hidesBase masks
        // everything below. Keys set afterwards appear again, since the layer is consulted before
        // the flag.
        ov->layer.clear();
        ov->hidesBase = true;
        return;
    }
    store()->removeSuite(name);
}

// ---- raw access (through the overlay when laid) ----

std::optional<json> Defaults::object(const std::string& key) const {
    if (auto ov = overlayFor(suite_)) {
        std::unique_lock lock(ov->mutex);
        auto it = ov->layer.find(key);
        if (it != ov->layer.end()) return it->second;
        if (ov->hidesBase) return std::nullopt;
    }
    return store_->read(suite_, key);
}

void Defaults::set(const std::string& key, const json& value) const {
    if (auto ov = overlayFor(suite_)) {
        std::lock_guard lock(ov->mutex);
        ov->layer[key] = value;
        return;
    }
    store_->write(suite_, key, value);
}

void Defaults::remove(const std::string& key) const {
    if (auto ov = overlayFor(suite_)) {
        std::lock_guard lock(ov->mutex);
        // Leaves a removal marker instead of erasing the entry; erasing would let the store's
        // value show through again.
        ov->layer[key] = std::nullopt;
        return;
    }
    store_->remove(suite_, key);
}

// Merges the store's keys with the layer: with a and b in the store, a removed and c set in the
// overlay, the answer is b and c. The layer is copied first so that the overlay's lock is not held
// while the store is read.
std::vector<std::string> Defaults::keys() const {
    if (auto ov = overlayFor(suite_)) {
        std::set<std::string> out;
        bool hidesBase;
        std::map<std::string, std::optional<json>> layer;
        {
            std::lock_guard lock(ov->mutex);
            hidesBase = ov->hidesBase;
            layer = ov->layer;
        }
        if (!hidesBase)
            for (auto& k : store_->keys(suite_)) out.insert(k);
        for (const auto& [k, v] : layer) {
            if (v) out.insert(k);
            else out.erase(k);
        }
        return {out.begin(), out.end()};
    }
    return store_->keys(suite_);
}

// With an overlay, the store is at most read and the result stays in the layer, where an answer of
// none becomes a removal marker. The overlay's lock is held throughout, so parallel updates do not
// lose changes, but `change` must not touch the standard suite or it hangs on that lock.
void Defaults::update(const std::string& key, const Change& change) const {
    if (auto ov = overlayFor(suite_)) {
        std::lock_guard lock(ov->mutex);
        std::optional<json> current;
        auto it = ov->layer.find(key);
        if (it != ov->layer.end()) current = it->second;
        else if (!ov->hidesBase) current = store_->read(suite_, key);
        ov->layer[key] = change(std::move(current));
        return;
    }
    store_->update(suite_, key, change);
}

// Asks only whether a value exists, not whether it has a useful type: a key can be present while a
// typed reader gives its default.
bool Defaults::has(const std::string& key) const { return object(key).has_value(); }

// ---- typed readers (the table in Defaults.h) ----

bool Defaults::boolValue(const std::string& key) const {
    auto v = object(key);
    if (!v) return false;
    switch (v->type()) {
        case json::value_t::boolean: return v->get<bool>();
        case json::value_t::number_integer: return v->get<std::int64_t>() != 0;
        case json::value_t::number_unsigned: return v->get<std::uint64_t>() != 0;
        // No truncation here: 0.5 is true although integerValue() reads it as 0. The string "0.5"
        // is false, because text counts only as a whole integer.
        case json::value_t::number_float: return v->get<double>() != 0.0;
        case json::value_t::string: {
            const auto& s = v->get_ref<const std::string&>();
            std::string l = lowered(s);
            return l == "true" || l == "yes" || isNonZeroIntegerText(s);
        }
        default: return false;
    }
}

std::int64_t Defaults::integerValue(const std::string& key) const {
    auto v = object(key);
    if (!v) return 0;
    switch (v->type()) {
        case json::value_t::boolean: return v->get<bool>() ? 1 : 0;
        case json::value_t::number_integer: return v->get<std::int64_t>();
        // nlohmann's parser stores non-negative integers as unsigned, so an ordinary 5 read from
        // text arrives here, not in the signed case. Values above the int64 maximum are clamped to
        // it instead of turning negative.
        case json::value_t::number_unsigned: {
            auto u = v->get<std::uint64_t>();
            constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            return static_cast<std::int64_t>(std::min(u, max));
        }
        case json::value_t::number_float: return clampToInt64(v->get<double>());
        case json::value_t::string: return leadingInteger(v->get_ref<const std::string&>());
        default: return 0;
    }
}

double Defaults::doubleValue(const std::string& key) const {
    auto v = object(key);
    if (!v) return 0;
    switch (v->type()) {
        case json::value_t::boolean: return v->get<bool>() ? 1.0 : 0.0;
        case json::value_t::number_integer: return static_cast<double>(v->get<std::int64_t>());
        case json::value_t::number_unsigned: return static_cast<double>(v->get<std::uint64_t>());
        case json::value_t::number_float: return v->get<double>();
        // Unlike integerValue(), which takes leading digits, this needs the whole text to be a
        // number: "12px" reads as 12 there and as 0 here.
        case json::value_t::string: return decimalNumber(v->get_ref<const std::string&>()).value_or(0.0);
        default: return 0;
    }
}

std::optional<std::string> Defaults::stringValue(const std::string& key) const {
    auto v = object(key);
    if (!v) return std::nullopt;
    switch (v->type()) {
        case json::value_t::string: return v->get<std::string>();
        case json::value_t::number_integer: return std::to_string(v->get<std::int64_t>());
        case json::value_t::number_unsigned: return std::to_string(v->get<std::uint64_t>());
        case json::value_t::number_float: return decimalText(v->get<double>());
        default: return std::nullopt;
    }
}

std::optional<std::vector<std::string>> Defaults::stringArray(const std::string& key) const {
    auto v = object(key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(v->size());
    for (const auto& e : *v) {
        // One element of another type rejects the whole array, so ["a", 1] gives none, not a
        // shortened list. An empty array gives an empty list, which callers can tell from none.
        if (!e.is_string()) return std::nullopt;
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::optional<json> Defaults::dictionary(const std::string& key) const {
    auto v = object(key);
    if (!v || !v->is_object()) return std::nullopt;
    return v;
}

std::optional<std::string> Defaults::data(const std::string& key) const {
    auto v = object(key);
    if (!v || !v->is_binary()) return std::nullopt;
    const auto& bytes = v->get_binary();
    return std::string(bytes.begin(), bytes.end());
}

// ---- typed writers ----

void Defaults::setBool(const std::string& key, bool value) const { set(key, json(value)); }
void Defaults::setInteger(const std::string& key, std::int64_t value) const { set(key, json(value)); }
void Defaults::setDouble(const std::string& key, double value) const { set(key, json(value)); }
void Defaults::setString(const std::string& key, const std::string& value) const { set(key, json(value)); }
void Defaults::setStringArray(const std::string& key, const std::vector<std::string>& value) const {
    set(key, json(value));
}
// Wraps the bytes in nlohmann's binary type; a plain byte vector would become an array of numbers,
// which data() does not accept.
void Defaults::setData(const std::string& key, const std::string& bytes) const {
    set(key, json::binary(json::binary_t::container_type(bytes.begin(), bytes.end())));
}

}  // namespace scrivlet::platform
