/* Preloaded into dfe-convert, stands in for libcurl's unescape: every call
   gives nothing, as libcurl's does when it cannot allocate, so the plug-in's
   decode reports that its conversion engine failed. */
#include <stddef.h>

/* The project builds with hidden symbols by default; this one must be seen. */
__attribute__((visibility("default"))) char *curl_easy_unescape(void *handle, const char *text, int length, int *produced) {
    (void)handle;
    (void)text;
    (void)length;
    if (produced != NULL) *produced = 0;
    return NULL;
}
