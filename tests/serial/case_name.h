// Names table-driven cases after their name field in test output.
#pragma once

#include <string>

namespace serial_test {

struct CaseName {
    template <class ParamInfo> std::string operator()(const ParamInfo& case_info) const { return case_info.param.name; }
};

} // namespace serial_test
