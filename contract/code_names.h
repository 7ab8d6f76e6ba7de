// The names of the kind and fault bits, in the order reports list them.
#ifndef DFE_CONTRACT_CODE_NAMES_H
#define DFE_CONTRACT_CODE_NAMES_H

#include <cstddef>
#include <cstdint>

namespace dfe {

struct CodeName {
    int32_t code;
    const char *name;  // begins and ends with one blank
};

extern const CodeName kKindNames[10];
extern const CodeName kFaultNames[10];

// Appends the name of every row whose bits are all set in `bits`.
template <typename Text>
void appendNames(Text &text, const CodeName (&table)[10], int32_t bits) {
    for (const CodeName &row : table)
        if ((bits & row.code) == row.code) text += row.name;
}

}  // namespace dfe

#endif
