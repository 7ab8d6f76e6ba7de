/*
 * urlencoding_dfe.h - the boundary between a host application and the URL
 * encoding data format extension.
 *
 * The host hands the extension one HTTP exchange as an Entity; convertTo
 * decodes every part from URL encoding, convertFrom encodes every part into
 * it. Both answer a bit set of FieldKind and FaultCode bits.
 *
 * Conventions of this interface:
 *
 *  1. Ownership. The input Entity and everything it points to belong to the
 *     host and are only read. The output Entity and everything reachable from
 *     it are allocated by the extension and are freed only by release(); the
 *     host never frees any part of it by other means.
 *  2. Bytes. A Buffer is `length` bytes at `data`. Input bytes need no NUL
 *     terminator and may hold NUL bytes. Every output Buffer that holds a
 *     result owns `length` + 1 bytes, the last one NUL and no other.
 *  3. Null. A Buffer is empty when `data` is null or `length` is 0. A null
 *     PairList, or one whose first pointer is null, is an empty list. A null
 *     reporter, logger or text argument is allowed wherever a pointer is taken,
 *     except the output Entity address of convertTo/convertFrom, which must be
 *     valid.
 *  4. Results. A conversion answers the OR of its field results: one kind bit
 *     (bits 16-25) for every part that converted, one fault bit (bits 0-9) for
 *     every kind of failure seen. A list adds its kind when every name in it
 *     converted, 1 when some name failed, 128 when it is empty; a value's
 *     outcome shows only in its valueConverted (and to the reporter). Three
 *     results stand alone instead: 8 means no input Entity, with *output left
 *     untouched; 32 means no memory even for the output Entity, with *output
 *     set to null (release(NULL) does nothing); 4 means the conversion
 *     context was refused or an unexpected exception ended the call inside
 *     the extension. Whatever the result but 8, what *output holds after the
 *     call is the host's to pass to release. Nothing else ever crosses an
 *     entry point: no exception, no errno, no global error state.
 *  5. Threads. Conversions may run on any number of threads at once. The
 *     set-up calls (setLoggerCallback aside) must not overlap each other.
 *  6. Logging. Lines reach the host only through its LoggerCallback; the
 *     message pointer is valid only while the callback runs.
 */
#ifndef URLENCODING_DFE_H
#define URLENCODING_DFE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One run of bytes. */
typedef struct Buffer {
    uint8_t *data;   /* first byte; may be null */
    uint32_t length; /* number of bytes */
} Buffer;

/* One element of an input list: a header, a cookie. */
typedef struct NameValuePair {
    Buffer name;
    Buffer value;
} NameValuePair;

/* One element of an output list. Starts like NameValuePair, so code that
 * reads name and value finds them in the same places. */
typedef struct ConvertedPair {
    Buffer name;
    Buffer value;
    uint8_t valueConverted; /* 1 when the value converted, else 0 */
} ConvertedPair;

/* A null-terminated array of pointers to pair records. Input lists point at
 * NameValuePair records; output lists point at ConvertedPair records, so a
 * host casts an output element to ConvertedPair * to read valueConverted. */
typedef NameValuePair **PairList;

/* The parts of one HTTP exchange, in the order both sides rely on. */
typedef struct Entity {
    PairList requestHeaders;
    PairList requestCookies;
    Buffer requestBody;
    PairList responseHeaders;
    PairList spareList; /* never read nor filled by a conversion */
    Buffer responseBody;
    Buffer searchPath;
    Buffer buffer;
    Buffer requestHeadersBlock;
    Buffer responseHeadersBlock;
} Entity;

/* Kind bits: the part under which a conversion ran and succeeded. */
typedef enum FieldKind {
    DFE_KIND_REQUEST_HEADER = 0x10000,
    DFE_KIND_REQUEST_BODY = 0x20000,
    DFE_KIND_RESPONSE_HEADER = 0x40000,
    DFE_KIND_RESPONSE_BODY = 0x80000,
    DFE_KIND_SEARCH_PATH = 0x100000,
    DFE_KIND_BUFFER = 0x200000,
    DFE_KIND_REQUEST_COOKIES = 0x400000,
    DFE_KIND_QUERY_PARAMETER_VALUES = 0x2000000, /* named in reports only */
    DFE_KIND_REQUEST_HEADERS_BLOCK = 0x800000,
    DFE_KIND_RESPONSE_HEADERS_BLOCK = 0x1000000
} FieldKind;

/* Fault bits: what went wrong. */
typedef enum FaultCode {
    DFE_FAULT_CONVERSION_FAILED = 1,        /* a list element's name failed */
    DFE_FAULT_FORMAT_NOT_RECOGNIZED = 2,    /* not produced */
    DFE_FAULT_INTERNAL_ERROR = 4,           /* context preparation refused */
    DFE_FAULT_WRONG_USAGE = 8,              /* no input Entity */
    DFE_FAULT_ENGINE_FAILED = 16,           /* the URL codec gave nothing */
    DFE_FAULT_INSUFFICIENT_MEMORY = 32,     /* an allocation failed */
    DFE_FAULT_INCORRECT_CONTEXT = 64,       /* not produced */
    DFE_FAULT_EMPTY_ENTITY_FIELD = 128,     /* a field or list was empty */
    DFE_FAULT_INCORRECT_INPUT_FORMAT = 256, /* decode input not URL-encoded */
    DFE_FAULT_UNDEFINED_INPUT_FORMAT = 512  /* not produced */
} FaultCode;

#define DFE_FAULT_MASK 0x3FF

/*
 * The host's reporter: asked after every single Buffer conversion whether its
 * field result should be written as a failure report. Only the first virtual
 * operation is used. In C the same object is a struct whose first member
 * points at a table whose first entry is shouldReport, taking the object.
 * That mirror relies on the Itanium C++ ABI's object layout and calling
 * convention (GCC and Clang on Linux): the table pointer comes first in the
 * object, the first virtual operation is the table's first entry, and the
 * object is passed as the first argument. Other C++ ABIs need a C++ host.
 */
#ifdef __cplusplus
class ConversionReporter {
public:
    virtual bool shouldReport(int32_t fieldResult) = 0;

protected:
    ~ConversionReporter() = default;
};
#else
#include <stdbool.h>
typedef struct ConversionReporter ConversionReporter;
typedef struct ConversionReporterOperations {
    bool (*shouldReport)(ConversionReporter *self, int32_t fieldResult);
} ConversionReporterOperations;
struct ConversionReporter {
    const ConversionReporterOperations *operations;
};
#endif

/* Converts one Buffer into another; answers the kind or one fault code. */
typedef int32_t (*FieldConverter)(const Buffer *input, Buffer *output,
                                  int32_t kind, void *hostContext,
                                  ConversionReporter *reporter);

/* level: 2 for errors, 4 for traces. module is "URL encoding DFE". */
typedef void (*LoggerCallback)(int32_t level, const char *module,
                               const char *message);

/* A host callback stored by the extension and never called. */
typedef void (*HostCallback)(void);

/* Decodes every part of `input` from URL encoding into a new Entity stored in
 * *output. Answers the call result. */
int32_t convertTo(const Entity *input, Entity **output, void *hostContext,
                  ConversionReporter *reporter);

/* Encodes every part of `input` into URL encoding; otherwise as convertTo. */
int32_t convertFrom(const Entity *input, Entity **output, void *hostContext,
                    ConversionReporter *reporter);

/* Frees an Entity made by convertTo or convertFrom. Null does nothing. */
void release(Entity *entity);

/* Builds the format checker ahead of the first conversion. Answers 0. */
int32_t perProcessInit(void);

/* Does nothing; state lives until the library is unloaded. */
void perProcessTerm(void);

/* Per-use start; the argument is ignored. Answers 0. */
int32_t init(void *hostData);

/* Answers hostContext unchanged. */
void *resetContext(void *hostContext);

/* Answers 0. */
int32_t releaseContext(void *hostContext);

/* Store the host's callbacks, replacing earlier ones. */
void setConvertToCallback(HostCallback callback);
void setConvertFromCallback(HostCallback callback);

/* Registers the logger, replacing any earlier one; null switches logging off.
 * A replacement takes effect from the next line. */
void setLoggerCallback(LoggerCallback logger);

/* Keeps a copy of the configuration directory for setExtensionSettings. */
void setConfigurationDir(const char *directory);

/* Loads "<configuration dir>/extensions/Settings/<fileName>" (INI form). */
void setExtensionSettings(const char *fileName);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* The layout both sides rely on, pinned for 64-bit Linux. */
#if defined(__x86_64__) || defined(__aarch64__)
#ifdef __cplusplus
#include <cstddef>
#define DFE_STATIC_ASSERT static_assert
#else
#include <stddef.h>
#define DFE_STATIC_ASSERT _Static_assert
#endif
DFE_STATIC_ASSERT(sizeof(Buffer) == 16, "Buffer is 16 bytes");
DFE_STATIC_ASSERT(offsetof(Buffer, length) == 8, "Buffer.length at 8");
DFE_STATIC_ASSERT(sizeof(NameValuePair) == 32, "NameValuePair is 32 bytes");
DFE_STATIC_ASSERT(sizeof(ConvertedPair) == 40, "ConvertedPair is 40 bytes");
DFE_STATIC_ASSERT(offsetof(ConvertedPair, valueConverted) == 32,
                  "ConvertedPair.valueConverted at 32");
DFE_STATIC_ASSERT(sizeof(Entity) == 128, "Entity is 128 bytes");
DFE_STATIC_ASSERT(offsetof(Entity, requestBody) == 16, "requestBody at 16");
DFE_STATIC_ASSERT(offsetof(Entity, responseHeaders) == 32,
                  "responseHeaders at 32");
DFE_STATIC_ASSERT(offsetof(Entity, spareList) == 40, "spareList at 40");
DFE_STATIC_ASSERT(offsetof(Entity, responseBody) == 48, "responseBody at 48");
DFE_STATIC_ASSERT(offsetof(Entity, searchPath) == 64, "searchPath at 64");
DFE_STATIC_ASSERT(offsetof(Entity, buffer) == 80, "buffer at 80");
DFE_STATIC_ASSERT(offsetof(Entity, requestHeadersBlock) == 96,
                  "requestHeadersBlock at 96");
DFE_STATIC_ASSERT(offsetof(Entity, responseHeadersBlock) == 112,
                  "responseHeadersBlock at 112");
#undef DFE_STATIC_ASSERT
#endif

#endif /* URLENCODING_DFE_H */
