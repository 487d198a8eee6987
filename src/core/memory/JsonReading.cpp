#include "core/memory/JsonReading.h"

#include <cmath>

#include "core/foundation/JsonValues.h"

namespace scrivlet::Memory::json_reading {

std::optional<std::int64_t> integer(const json& value) {
    if (auto whole = jsonInt64(value)) return whole;
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 2^63 is the first double above INT64_MAX.
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<std::string> string(const json& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

std::optional<bool> boolean(const json& value) {
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}

std::optional<std::vector<std::string>> stringList(const json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const auto& item : value) {
        if (!item.is_string()) return std::nullopt;
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::optional<std::map<std::string, std::string>> stringMap(const json& value) {
    if (!value.is_object()) return std::nullopt;
    std::map<std::string, std::string> out;
    for (const auto& [key, item] : value.items()) {
        if (!item.is_string()) return std::nullopt;
        out.emplace(key, item.get<std::string>());
    }
    return out;
}

std::optional<std::map<std::string, std::int64_t>> countMap(const json& value) {
    if (!value.is_object()) return std::nullopt;
    std::map<std::string, std::int64_t> out;
    for (const auto& [key, item] : value.items()) {
        auto n = integer(item);
        if (!n) return std::nullopt;
        out.emplace(key, *n);
    }
    return out;
}

std::optional<std::map<std::string, std::map<std::string, std::int64_t>>> nestedCountMap(const json& value) {
    if (!value.is_object()) return std::nullopt;
    std::map<std::string, std::map<std::string, std::int64_t>> out;
    for (const auto& [key, item] : value.items()) {
        auto inner = countMap(item);
        if (!inner) return std::nullopt;
        out.emplace(key, std::move(*inner));
    }
    return out;
}

const json* member(const json& object, const char* key) { return jsonMember(object, key); }

}  // namespace scrivlet::Memory::json_reading
