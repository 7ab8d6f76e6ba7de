/*
 * Holds the two tables that appendNames() walks from top to bottom to spell out the bits of a
 * code, so row order is the order in the text. Each name has a blank at both ends, which leaves
 * two blanks between neighbours, as in " request body  search path ".
 */
#include "contract/code_names.h"

#include "urlencoding_dfe.h"

namespace dfe {

// All ten rows must be filled: a missing one would be zeroed, and code 0 matches any bits and
// appends a null name.
const CodeName kKindNames[10] = {
    {DFE_KIND_REQUEST_HEADER, " request header "},
    {DFE_KIND_REQUEST_BODY, " request body "},
    {DFE_KIND_RESPONSE_HEADER, " response header "},
    {DFE_KIND_RESPONSE_BODY, " response body "},
    {DFE_KIND_SEARCH_PATH, " search path "},
    {DFE_KIND_BUFFER, " buffer "},
    {DFE_KIND_REQUEST_COOKIES, " request cookies "},
    {DFE_KIND_QUERY_PARAMETER_VALUES, " query parameter values "},
    {DFE_KIND_REQUEST_HEADERS_BLOCK, " request headers block "},
    {DFE_KIND_RESPONSE_HEADERS_BLOCK, " response headers block "},
};

const CodeName kFaultNames[10] = {
    {DFE_FAULT_CONVERSION_FAILED, " DFE conversion failed "},
    {DFE_FAULT_FORMAT_NOT_RECOGNIZED, " DFE format not recognized "},
    {DFE_FAULT_INTERNAL_ERROR, " DFE internal error "},
    {DFE_FAULT_WRONG_USAGE, " DFE wrong usage "},
    {DFE_FAULT_ENGINE_FAILED, " DFE conversion engine failed "},
    {DFE_FAULT_INSUFFICIENT_MEMORY, " DFE insufficient memory "},
    {DFE_FAULT_INCORRECT_CONTEXT, " DFE incorrect context "},
    {DFE_FAULT_EMPTY_ENTITY_FIELD, " DFE empty entity field "},
    {DFE_FAULT_INCORRECT_INPUT_FORMAT, " DFE incorrect input data format "},
    {DFE_FAULT_UNDEFINED_INPUT_FORMAT, " DFE undefined input data format "},
};

}  // namespace dfe
