/*
 * host.c - a complete host of the plug-in, in C11: loads it with dlopen,
 * decodes one exchange (two request headers and a request body) and prints
 * what came back (host.expected). Against an install in DIR (cmake --install
 * build --prefix DIR):
 *
 *   export PKG_CONFIG_PATH=DIR/lib/pkgconfig
 *   cc -std=c11 $(pkg-config --cflags urlencoding_dfe) -o host examples/host.c -ldl
 *   ./host "$(pkg-config --variable=plugin urlencoding_dfe)"
 *
 * Without an argument it loads the plug-in by its soname, which dlopen finds
 * only in the system's library paths (or LD_LIBRARY_PATH).
 */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "urlencoding_dfe.h"

#define PLUGIN_SONAME "liburlencoding_dfe.so.1"

/* The entry points this host calls, looked up by name. */
typedef struct Plugin {
    void *handle;
    int32_t (*perProcessInit)(void);
    int32_t (*convertTo)(const Entity *, Entity **, void *, ConversionReporter *);
    void (*release)(Entity *);
} Plugin;

/* ISO C converts no object pointer to a function pointer: the address
 * dlsym answers is copied into the function pointer's bytes, as POSIX
 * allows. dlsym may answer null for a symbol that exists, so only
 * dlerror() tells a failure. */
static int find(void *handle, const char *name, void *function, size_t size) {
    dlerror();
    void *address = dlsym(handle, name);
    const char *error = dlerror();
    if (error != NULL) {
        fprintf(stderr, "host: %s\n", error);
        return 0;
    }
    memcpy(function, &address, size);
    return 1;
}

static int load(Plugin *plugin, const char *path) {
    plugin->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (plugin->handle == NULL) {
        fprintf(stderr, "host: %s\n", dlerror());
        return 0;
    }
    return find(plugin->handle, "perProcessInit", &plugin->perProcessInit,
                sizeof plugin->perProcessInit) &&
           find(plugin->handle, "convertTo", &plugin->convertTo,
                sizeof plugin->convertTo) &&
           find(plugin->handle, "release", &plugin->release,
                sizeof plugin->release);
}

/* A Buffer over a string of the host's: read, never written (convention 1). */
static Buffer text(const char *bytes) {
    Buffer buffer = {(uint8_t *)bytes, (uint32_t)strlen(bytes)};
    return buffer;
}

/* Output bytes may hold NUL: printed by their length (convention 2). */
static void print_bytes(const Buffer *buffer) {
    putchar('"');
    if (buffer->data != NULL)
        fwrite(buffer->data, 1, buffer->length, stdout);
    putchar('"');
}

static void print_headers(PairList headers) {
    for (size_t i = 0; headers != NULL && headers[i] != NULL; i++) {
        /* An output list holds ConvertedPair records. */
        const ConvertedPair *pair = (const ConvertedPair *)headers[i];
        printf("requestHeaders[%zu]: ", i);
        print_bytes(&pair->name);
        printf(" = ");
        print_bytes(&pair->value);
        printf(pair->valueConverted ? " (value converted)\n"
                                    : " (value not converted)\n");
    }
}

static void print_result(int32_t result) {
    static const struct {
        int32_t bit;
        const char *name;
    } bits[] = {
        {DFE_KIND_REQUEST_HEADER, "DFE_KIND_REQUEST_HEADER"},
        {DFE_KIND_REQUEST_BODY, "DFE_KIND_REQUEST_BODY"},
        {DFE_KIND_RESPONSE_HEADER, "DFE_KIND_RESPONSE_HEADER"},
        {DFE_KIND_RESPONSE_BODY, "DFE_KIND_RESPONSE_BODY"},
        {DFE_KIND_SEARCH_PATH, "DFE_KIND_SEARCH_PATH"},
        {DFE_KIND_BUFFER, "DFE_KIND_BUFFER"},
        {DFE_KIND_REQUEST_COOKIES, "DFE_KIND_REQUEST_COOKIES"},
        {DFE_KIND_REQUEST_HEADERS_BLOCK, "DFE_KIND_REQUEST_HEADERS_BLOCK"},
        {DFE_KIND_RESPONSE_HEADERS_BLOCK, "DFE_KIND_RESPONSE_HEADERS_BLOCK"},
        {DFE_FAULT_CONVERSION_FAILED, "DFE_FAULT_CONVERSION_FAILED"},
        {DFE_FAULT_INTERNAL_ERROR, "DFE_FAULT_INTERNAL_ERROR"},
        {DFE_FAULT_WRONG_USAGE, "DFE_FAULT_WRONG_USAGE"},
        {DFE_FAULT_ENGINE_FAILED, "DFE_FAULT_ENGINE_FAILED"},
        {DFE_FAULT_INSUFFICIENT_MEMORY, "DFE_FAULT_INSUFFICIENT_MEMORY"},
        {DFE_FAULT_EMPTY_ENTITY_FIELD, "DFE_FAULT_EMPTY_ENTITY_FIELD"},
        {DFE_FAULT_INCORRECT_INPUT_FORMAT, "DFE_FAULT_INCORRECT_INPUT_FORMAT"},
    };
    printf("result 0x%x:", (unsigned)result);
    for (size_t i = 0; i < sizeof bits / sizeof bits[0]; i++)
        if (result & bits[i].bit)
            printf(" %s", bits[i].name);
    putchar('\n');
}

int main(int argc, char **argv) {
    if (argc > 2) {
        fprintf(stderr, "usage: host [PLUGIN]\n");
        return 2;
    }
    Plugin plugin = {0};
    if (!load(&plugin, argc == 2 ? argv[1] : PLUGIN_SONAME)) {
        if (plugin.handle != NULL)
            dlclose(plugin.handle);
        return 1;
    }
    plugin.perProcessInit();

    /* The header value "text/html" is not URL encoding: the list still
     * converts (its names did), and that value comes back empty. */
    NameValuePair language = {text("Accept-Language"), text("de%2C+en%3Bq%3D0.5")};
    NameValuePair type = {text("Content-Type"), text("text/html")};
    NameValuePair *headers[] = {&language, &type, NULL};
    Entity input = {0};
    input.requestHeaders = headers;
    input.requestBody = text("hello+world%21");

    /* Every result but 8 leaves *output for release (convention 4); it is
     * null only when there was no memory for it. */
    Entity *output = NULL;
    int32_t result = plugin.convertTo(&input, &output, NULL, NULL);
    if (output != NULL) {
        print_headers(output->requestHeaders);
        printf("requestBody: ");
        print_bytes(&output->requestBody);
        putchar('\n');
    }
    print_result(result);
    plugin.release(output);
    dlclose(plugin.handle);
    return 0;
}
