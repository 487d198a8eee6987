#include "core/foundation/ProcessArgs.h"

namespace scrivlet {
namespace {
std::vector<std::string>& storage() {
    static std::vector<std::string> a;
    return a;
}
}  // namespace

void setArgs(std::vector<std::string> a) { storage() = std::move(a); }
const std::vector<std::string>& args() { return storage(); }

}  // namespace scrivlet
