#include "basics/result_names.h"

#include <cstdio>

#include "contract/code_names.h"
#include "urlencoding_dfe.h"

namespace dfe_convert {
namespace {

std::string trim(const char *name) {
    std::string text = name;
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::vector<std::string> namesOf(const dfe::CodeName (&table)[10], int32_t result, bool trimmed) {
    std::vector<std::string> names;
    for (const dfe::CodeName &row : table)
        if ((result & row.code) == row.code) names.push_back(trimmed ? trim(row.name) : row.name);
    return names;
}

}  // namespace

bool carriesFault(int32_t result) {
    return (result & DFE_FAULT_MASK & ~DFE_FAULT_EMPTY_ENTITY_FIELD) != 0;
}

std::vector<std::string> kindNames(int32_t result, bool trimmed) {
    return namesOf(dfe::kKindNames, result, trimmed);
}

std::vector<std::string> faultNames(int32_t result, bool trimmed) {
    return namesOf(dfe::kFaultNames, result, trimmed);
}

std::string describeResult(int32_t result) {
    char number[48];
    std::snprintf(number, sizeof number, "result %d (0x%X): kinds [", static_cast<int>(result),
                  static_cast<unsigned>(result));
    // Concatenated as the failure report does: the blanks of the names separate them.
    std::string text = number;
    dfe::appendNames(text, dfe::kKindNames, result);
    text += "] faults [";
    dfe::appendNames(text, dfe::kFaultNames, result);
    text += "]";
    return text;
}

}  // namespace dfe_convert
