#pragma once
// A GoogleTest parameter name made from a case's description: letters and digits kept, every
// other character an underscore.
#include <cctype>
#include <string>

namespace scrivlet::testing {

struct CaseName {
    template <class Info>
    std::string operator()(const Info& info) const {
        std::string name;
        for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    }
};

}  // namespace scrivlet::testing
