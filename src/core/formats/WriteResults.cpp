#include "core/formats/WriteResults.h"

#include <mutex>

namespace scrivlet::TextWriter {

std::string WriteError::errorDescription() const {
    switch (kind) {
        case Kind::bothStrategiesFailed: return WriteFailure::rejected().errorDescription();
        case Kind::appChanged: return WriteFailure::appChanged(appName).errorDescription();
        case Kind::appendedInsteadOfReplacing: return WriteFailure::appendedInsteadOfReplacing().errorDescription();
        case Kind::selectionLost: return WriteFailure::selectionLost().errorDescription();
    }
    return WriteFailure::rejected().errorDescription();
}

WriteException::WriteException(WriteError error) : error_(error), message_(error.errorDescription()) {}

WriteException::WriteException(WriteFailure failure) : error_(failure), message_(failure.errorDescription()) {}

namespace {

struct Staged {
    std::mutex mutex;
    std::optional<std::string> html;
    std::optional<ChromiumCustomData::Table> custom;
};

Staged& staged() {
    static auto* s = new Staged;
    return *s;
}

}  // namespace

std::optional<std::string> stagedHTML() {
    std::lock_guard lock(staged().mutex);
    return staged().html;
}

void setStagedHTML(std::optional<std::string> html) {
    std::lock_guard lock(staged().mutex);
    staged().html = std::move(html);
}

std::optional<ChromiumCustomData::Table> stagedCustom() {
    std::lock_guard lock(staged().mutex);
    return staged().custom;
}

void setStagedCustom(std::optional<ChromiumCustomData::Table> custom) {
    std::lock_guard lock(staged().mutex);
    staged().custom = std::move(custom);
}

}  // namespace scrivlet::TextWriter
