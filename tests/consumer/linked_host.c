/* Calls the installed plug-in's entry points directly, linked against it. */
#include <stdio.h>
#include <string.h>

#include "urlencoding_dfe.h"

/* Encodes the three bytes "a b" and exits with 0 only if the result bits and the five bytes
   "a%20b" match. Checking the result first keeps a failed call's output from being read. */
int main(void) {
    Entity input;
    memset(&input, 0, sizeof input);
    input.searchPath.data = (uint8_t *)"a b";
    input.searchPath.length = 3;
    Entity *output = NULL;
    int32_t result = convertFrom(&input, &output, NULL, NULL);
    int ok = result == (DFE_KIND_SEARCH_PATH | DFE_FAULT_EMPTY_ENTITY_FIELD) &&
             output->searchPath.length == 5 &&
             memcmp(output->searchPath.data, "a%20b", 5) == 0;
    release(output);
    if (!ok) fprintf(stderr, "consumer: unexpected result %d\n", (int)result);
    return ok ? 0 : 1;
}
