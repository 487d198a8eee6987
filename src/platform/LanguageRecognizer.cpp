#include "platform/LanguageRecognizer.h"

#include "platform/SharedSlot.h"

namespace scrivlet::platform {
namespace {

template <class Service>
SharedSlot<const Service>& slot() {
    static SharedSlot<const Service> s;
    return s;
}

}  // namespace

std::shared_ptr<const LanguageRecognizer> LanguageRecognizer::current() { return slot<LanguageRecognizer>().get(); }
void LanguageRecognizer::install(std::shared_ptr<const LanguageRecognizer> recognizer) {
    slot<LanguageRecognizer>().set(std::move(recognizer));
}

std::shared_ptr<const LexicalTagger> LexicalTagger::current() { return slot<LexicalTagger>().get(); }
void LexicalTagger::install(std::shared_ptr<const LexicalTagger> tagger) { slot<LexicalTagger>().set(std::move(tagger)); }

}  // namespace scrivlet::platform
