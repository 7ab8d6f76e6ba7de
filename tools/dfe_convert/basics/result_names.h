// Call and field results in the words of the plug-in's own kind and fault
// tables.
#ifndef DFE_CONVERT_RESULT_NAMES_H
#define DFE_CONVERT_RESULT_NAMES_H

#include <cstdint>
#include <string>
#include <vector>

namespace dfe_convert {

// Every entity this host builds leaves some fields empty (raw mode fills one,
// a HAR entry never fills `buffer`), so an empty field is what the input held,
// not a failure. Every other fault bit is one.
bool carriesFault(int32_t result);

// The table names, blanks included, of the bits set in `result`, in table
// order; with `trimmed`, without the blanks around them.
std::vector<std::string> kindNames(int32_t result, bool trimmed = false);
std::vector<std::string> faultNames(int32_t result, bool trimmed = false);

// Whether `result` carries one of the fault bits of `faults`.
inline bool carriesAnyOf(int32_t result, int32_t faults) { return (result & faults) != 0; }

// "result 2097280 (0x200080): kinds [ buffer ] faults [ DFE empty entity field ]"
std::string describeResult(int32_t result);

}  // namespace dfe_convert

#endif
