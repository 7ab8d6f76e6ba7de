/*
 * os_services.h - the OS-services library of the host platform.
 *
 * The two name functions fill a caller's buffer: they answer the full length
 * of the text and write it, with a NUL, only when it fits (answer < size), so
 * an answer of size or more tells the caller its buffer was too small.
 */
#ifndef DFE_PLATFORM_OS_SERVICES_H
#define DFE_PLATFORM_OS_SERVICES_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when path names an existing regular file (links followed), else 0. */
int os_is_file_exist(const char *path);

/* The running process's module name, the full path of its program file.
 * Answers its length, or -1 when it cannot be told. */
int os_get_process_name(char *buffer, size_t size);

/* The directory, without a trailing "/", of the loaded module named by its
 * full path or its file name: the program itself or a shared object.
 * Answers the directory's length, or -1 when no such module is loaded. */
int os_get_module_dir_name(const char *module_name, char *buffer, size_t size);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* DFE_PLATFORM_OS_SERVICES_H */
