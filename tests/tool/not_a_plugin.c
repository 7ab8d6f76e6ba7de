/* A shared library that loads but is not the plug-in: it has none of the
 * entry points. */
int toolNotAPluginMarker(void) { return 0; }
