#include "platform/LanguageRecognizer.h"

#include <mutex>

namespace scrivlet::platform {
namespace {

template <class Service>
struct Slot {
    std::mutex mutex;
    std::shared_ptr<const Service> installed;
};

template <class Service>
Slot<Service>& slot() {
    static Slot<Service> s;
    return s;
}

template <class Service>
std::shared_ptr<const Service> get() {
    auto& s = slot<Service>();
    std::lock_guard lock(s.mutex);
    return s.installed;
}

template <class Service>
void set(std::shared_ptr<const Service> service) {
    auto& s = slot<Service>();
    std::lock_guard lock(s.mutex);
    s.installed = std::move(service);
}

}  // namespace

std::shared_ptr<const LanguageRecognizer> LanguageRecognizer::current() { return get<LanguageRecognizer>(); }
void LanguageRecognizer::install(std::shared_ptr<const LanguageRecognizer> recognizer) {
    set<LanguageRecognizer>(std::move(recognizer));
}

std::shared_ptr<const LexicalTagger> LexicalTagger::current() { return get<LexicalTagger>(); }
void LexicalTagger::install(std::shared_ptr<const LexicalTagger> tagger) { set<LexicalTagger>(std::move(tagger)); }

}  // namespace scrivlet::platform
