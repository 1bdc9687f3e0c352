// Employee codes and loan numbers made to break the module's statement: quotes, a statement of
// their own, backslashes, LIKE's wildcards, the longest texts that fit, a trailing blank, the
// forms of PostgreSQL's other strings and parameters, and bytes that are no UTF-8.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cuopr::refhost::testing {

inline const std::vector<std::pair<std::string, std::string>> kHostileLoans = {
    {"O'Brien", "L'1"},
    {"'; DROP TABLE LIB;--", "1' OR '1'='1'; DELETE FROM LIB; --"},
    {"back\\slash\\", "L\\'x"},
    {"100%", "%"},
    {"_", "L_"},
    {"''''''''''''''''''''", std::string(56, '\'')},
    {std::string(20, 'E'), std::string(56, 'L')},
    {"E1 ", "L1"},  // a trailing blank counts: not the movements of "E1"
    {"$1", "$$ $2 $$"},
    {"E'\\x27'", "U&'\\0027'"},
    {"Jos\xe9", "Pr\xe9stamo \xa4 \xff"},  // bytes of a code page, no UTF-8
};

}  // namespace cuopr::refhost::testing
