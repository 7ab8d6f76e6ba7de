/*
 * host_config.h - the configuration library of the host platform: INI files
 * read into sources of sections of name/value attributes.
 *
 * Every handle is opaque and owned by the configuration it came from; all of
 * them die with delete_config. Functions given a null handle answer null (or
 * a failure code) and do nothing else.
 */
#ifndef DFE_PLATFORM_HOST_CONFIG_H
#define DFE_PLATFORM_HOST_CONFIG_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Config Config;
typedef struct ConfigSource ConfigSource;
typedef struct ConfigSection ConfigSection;
typedef struct ConfigAttrib ConfigAttrib;
typedef struct ConfigSourceEnumeration ConfigSourceEnumeration;
typedef struct ConfigSectionEnumeration ConfigSectionEnumeration;

/* Answers of config_add_ini_file_source. */
enum {
    CONFIG_OK = 0,
    CONFIG_ERROR_ARGUMENT = -1, /* null configuration or path */
    CONFIG_ERROR_OPEN = -2,     /* no regular file could be opened there */
    CONFIG_ERROR_MEMORY = -3,   /* memory ran out while reading */
    CONFIG_ERROR_READ = -4      /* the file could not be read to its end */
};

/* A new, empty configuration, or null when memory ran out. */
Config *new_config(void);

/* Ends a configuration and everything taken from it. Null does nothing. */
void delete_config(Config *config);

/* Reads the INI file at path into a new source of the configuration and
 * answers CONFIG_OK. Lines the INI reader rejects are left out; the rest of
 * the file is still read. */
int config_add_ini_file_source(Config *config, const char *path);

/* The source read from path, the latest one if it was added twice, or null. */
ConfigSource *config_get_source(Config *config, const char *path);

/* Walks a source's sections in file order. A section is a run of attributes
 * under one heading; a heading met again later starts a new section. */
ConfigSourceEnumeration *configsource_enumerate_elements(ConfigSource *source);
ConfigSection *configsource_get_next(ConfigSource *source,
                                     ConfigSourceEnumeration *enumeration);
void configsource_enumerate_elements_free(ConfigSource *source,
                                          ConfigSourceEnumeration *enumeration);

/* Walks a section's attributes in file order. */
ConfigSectionEnumeration *configsection_enumerate_elements(
    ConfigSection *section);
ConfigAttrib *configsection_get_next(ConfigSection *section,
                                     ConfigSectionEnumeration *enumeration);
void configsection_enumerate_elements_free(
    ConfigSection *section, ConfigSectionEnumeration *enumeration);

/* An attribute's name and value, NUL-terminated and owned by the
 * configuration, or null (a name given without a value has no value). */
const char *configattrib_get_name(const ConfigAttrib *attrib);
const char *configattrib_get_attrib(const ConfigAttrib *attrib);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* DFE_PLATFORM_HOST_CONFIG_H */
