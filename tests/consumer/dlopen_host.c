/* Loads the installed plug-in by path and decodes one request body. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "urlencoding_dfe.h"

/* Looks up convertTo and release by name, decodes "a+b%21" and reports success through the exit
   code. These pointer types must match the header's signatures, since dlsym returns an untyped
   address. */
typedef int32_t (*ConvertFunction)(const Entity *, Entity **, void *, ConversionReporter *);
typedef void (*ReleaseFunction)(Entity *);

int main(void) {
    void *plugin = dlopen(PLUGIN_PATH, RTLD_NOW);
    if (plugin == NULL) {
        fprintf(stderr, "consumer: %s\n", dlerror());
        return 1;
    }
    ConvertFunction convert = (ConvertFunction)dlsym(plugin, "convertTo");
    ReleaseFunction release = (ReleaseFunction)dlsym(plugin, "release");
    if (convert == NULL || release == NULL) {
        fprintf(stderr, "consumer: %s lacks an entry point\n", PLUGIN_PATH);
        return 1;
    }
    Entity input;
    /* Zeroing leaves the other fields empty, which is why the expected result includes the
       empty-field fault. */
    memset(&input, 0, sizeof input);
    input.requestBody.data = (uint8_t *)"a+b%21";
    input.requestBody.length = 6;
    Entity *output = NULL;
    int32_t result = convert(&input, &output, NULL, NULL);
    /* The result is tested first, so output is read only after a successful conversion. */
    int ok = result == (DFE_KIND_REQUEST_BODY | DFE_FAULT_EMPTY_ENTITY_FIELD) &&
             output->requestBody.length == 4 &&
             memcmp(output->requestBody.data, "a b!", 4) == 0;
    /* Must precede dlclose, which may unmap release's code. */
    release(output);
    dlclose(plugin);
    if (!ok) fprintf(stderr, "consumer: unexpected result %d\n", (int)result);
    return ok ? 0 : 1;
}
