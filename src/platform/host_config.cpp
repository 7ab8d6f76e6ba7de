// Configurations and their INI file sources, read with inih.
#include <fcntl.h>
#include <ini.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "host_config_types.h"

namespace {

struct SourceReading {
    ConfigSource *source;
    bool outOfMemory;
};

void appendAttrib(ConfigSource &source, const char *section, const char *name,
                  const char *value) {
    if (source.sections.empty() || source.sections.back().name != section) {
        source.sections.push_back(ConfigSection{section, {}});
    }
    source.sections.back().attribs.push_back(
        ConfigAttrib{name, value != nullptr ? value : "", value != nullptr});
}

// Called by inih, which is C: no exception may leave.
int storeAttrib(void *user, const char *section, const char *name, const char *value) {
    auto *reading = static_cast<SourceReading *>(user);
    try {
        appendAttrib(*reading->source, section, name, value);
        return 1;
    } catch (const std::bad_alloc &) {
        reading->outOfMemory = true;
        return 0;
    }
}

// Opens only regular files: a FIFO or a device could block or never end.
FILE *openRegularFile(const char *path) {
    int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return nullptr;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return nullptr;
    }
    FILE *file = fdopen(descriptor, "r");
    if (file == nullptr) close(descriptor);
    return file;
}

// inih answers 0, or the first line it rejected when it read the others;
// below 0, -1 when it could not open the file, -2 when its own memory ran
// out, and any other negative answer (newer versions: -3) when reading failed.
int answerOf(int parsed, bool outOfMemory) {
    if (outOfMemory || parsed == -2) return CONFIG_ERROR_MEMORY;
    if (parsed == -1) return CONFIG_ERROR_OPEN;
    if (parsed < 0) return CONFIG_ERROR_READ;
    return CONFIG_OK;
}

int readIniFile(const char *path, ConfigSource &source) {
    FILE *file = openRegularFile(path);
    if (file == nullptr) return CONFIG_ERROR_OPEN;
    SourceReading reading{&source, false};
    int parsed = ini_parse_file(file, storeAttrib, &reading);
    std::fclose(file);
    return answerOf(parsed, reading.outOfMemory);
}

int addIniFileSource(Config &config, const char *path) {
    auto source = std::make_unique<ConfigSource>();
    source->path = path;
    int read = readIniFile(path, *source);
    if (read != CONFIG_OK) return read;
    config.sources.push_back(std::move(source));
    return CONFIG_OK;
}

}  // namespace

extern "C" Config *new_config(void) { return new (std::nothrow) Config(); }

extern "C" void delete_config(Config *config) { delete config; }

extern "C" int config_add_ini_file_source(Config *config, const char *path) {
    if (config == nullptr || path == nullptr) return CONFIG_ERROR_ARGUMENT;
    try {
        return addIniFileSource(*config, path);
    } catch (const std::bad_alloc &) {
        return CONFIG_ERROR_MEMORY;
    }
}

extern "C" ConfigSource *config_get_source(Config *config, const char *path) {
    if (config == nullptr || path == nullptr) return nullptr;
    for (auto it = config->sources.rbegin(); it != config->sources.rend(); ++it) {
        if ((*it)->path == path) return it->get();
    }
    return nullptr;
}
