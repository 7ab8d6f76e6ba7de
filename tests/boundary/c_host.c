/* A tiny C host: loads the plug-in named on its command line, decodes and
 * encodes one request body, and asks a C reporter about every field. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "urlencoding_dfe.h"

typedef int32_t (*ConvertFunction)(const Entity *, Entity **, void *, ConversionReporter *);
typedef void (*ReleaseFunction)(Entity *);

static int questions;

static bool countQuestion(ConversionReporter *self, int32_t fieldResult) {
    (void)self;
    (void)fieldResult;
    ++questions;
    return false;
}

/* In C the reporter is a struct pointing to this table of functions, where the C++ host overrides
   a virtual method. */
static const ConversionReporterOperations countingOperations = {countQuestion};

/* Returns 1 on failure, so main can add the results up and still run the later checks. */
static int check(int ok, const char *what) {
    if (!ok) fprintf(stderr, "c_host: %s\n", what);
    return ok ? 0 : 1;
}

int main(int argc, char **argv) {
    void *library;
    ConvertFunction convertToFn, convertFromFn;
    ReleaseFunction releaseFn;
    ConversionReporter reporter = {&countingOperations};
    Entity input;
    Entity *output = NULL;
    char body[] = "a+b%21";
    int failures = 0;
    int32_t result;

    if (argc != 2) return 2;
    library = dlopen(argv[1], RTLD_NOW);
    if (library == NULL) return check(0, dlerror());
    *(void **)&convertToFn = dlsym(library, "convertTo");
    *(void **)&convertFromFn = dlsym(library, "convertFrom");
    *(void **)&releaseFn = dlsym(library, "release");
    if (!convertToFn || !convertFromFn || !releaseFn) return check(0, "entry point missing");

    /* Fields other than the body stay null with length 0, which is why the decode result below
       includes the empty-field fault. */
    memset(&input, 0, sizeof input);
    input.requestBody.data = (uint8_t *)body;
    input.requestBody.length = (uint32_t)strlen(body);

    result = convertToFn(&input, &output, NULL, &reporter);
    failures += check(result == (DFE_KIND_REQUEST_BODY | DFE_FAULT_EMPTY_ENTITY_FIELD), "decode result");
    /* '+' decodes to a blank and '%21' to '!', giving 4 bytes; comparing 5 also requires a NUL
       after them. */
    failures += check(output->requestBody.length == 4 &&
                          memcmp(output->requestBody.data, "a b!", 5) == 0, "decoded bytes");
    failures += check(questions == 6, "reporter asked once per Buffer");
    /* Released before the second conversion overwrites the pointer, and before dlclose() unmaps
       the function itself. */
    releaseFn(output);

    result = convertFromFn(&input, &output, NULL, NULL);
    /* The input is still the undecoded body: '+' and '%' take three bytes each, the other four one
       each, so 10; the eleventh compared is the NUL. */
    failures += check(output->requestBody.length == 10 &&
                          memcmp(output->requestBody.data, "a%2Bb%2521", 11) == 0, "encoded bytes");
    releaseFn(output);
    dlclose(library);
    return failures == 0 ? 0 : 1;
}
