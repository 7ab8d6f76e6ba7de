"""The C declarations of include/urlencoding_dfe.h that Python calls through.

This text is the one place they are written on the Python side;
tests/test_header_drift.py compiles it against the header, so a change there
that is not made here fails the suite.
"""

CDEF = """
typedef struct Buffer {
    uint8_t *data;
    uint32_t length;
} Buffer;

typedef struct NameValuePair {
    Buffer name;
    Buffer value;
} NameValuePair;

typedef struct ConvertedPair {
    Buffer name;
    Buffer value;
    uint8_t valueConverted;
} ConvertedPair;

typedef NameValuePair **PairList;

typedef struct Entity {
    PairList requestHeaders;
    PairList requestCookies;
    Buffer requestBody;
    PairList responseHeaders;
    PairList spareList;
    Buffer responseBody;
    Buffer searchPath;
    Buffer buffer;
    Buffer requestHeadersBlock;
    Buffer responseHeadersBlock;
} Entity;

typedef enum FieldKind {
    DFE_KIND_REQUEST_HEADER = 0x10000,
    DFE_KIND_REQUEST_BODY = 0x20000,
    DFE_KIND_RESPONSE_HEADER = 0x40000,
    DFE_KIND_RESPONSE_BODY = 0x80000,
    DFE_KIND_SEARCH_PATH = 0x100000,
    DFE_KIND_BUFFER = 0x200000,
    DFE_KIND_REQUEST_COOKIES = 0x400000,
    DFE_KIND_QUERY_PARAMETER_VALUES = 0x2000000,
    DFE_KIND_REQUEST_HEADERS_BLOCK = 0x800000,
    DFE_KIND_RESPONSE_HEADERS_BLOCK = 0x1000000
} FieldKind;

typedef enum FaultCode {
    DFE_FAULT_CONVERSION_FAILED = 1,
    DFE_FAULT_FORMAT_NOT_RECOGNIZED = 2,
    DFE_FAULT_INTERNAL_ERROR = 4,
    DFE_FAULT_WRONG_USAGE = 8,
    DFE_FAULT_ENGINE_FAILED = 16,
    DFE_FAULT_INSUFFICIENT_MEMORY = 32,
    DFE_FAULT_INCORRECT_CONTEXT = 64,
    DFE_FAULT_EMPTY_ENTITY_FIELD = 128,
    DFE_FAULT_INCORRECT_INPUT_FORMAT = 256,
    DFE_FAULT_UNDEFINED_INPUT_FORMAT = 512
} FaultCode;

#define DFE_FAULT_MASK 0x3FF

typedef struct ConversionReporter ConversionReporter;
typedef struct ConversionReporterOperations {
    bool (*shouldReport)(ConversionReporter *self, int32_t fieldResult);
} ConversionReporterOperations;
struct ConversionReporter {
    const ConversionReporterOperations *operations;
};

typedef void (*LoggerCallback)(int32_t level, const char *module,
                               const char *message);
typedef void (*HostCallback)(void);

int32_t convertTo(const Entity *input, Entity **output, void *hostContext,
                  ConversionReporter *reporter);
int32_t convertFrom(const Entity *input, Entity **output, void *hostContext,
                    ConversionReporter *reporter);
void release(Entity *entity);
int32_t perProcessInit(void);
void perProcessTerm(void);
int32_t init(void *hostData);
void *resetContext(void *hostContext);
int32_t releaseContext(void *hostContext);
void setConvertToCallback(HostCallback callback);
void setConvertFromCallback(HostCallback callback);
void setLoggerCallback(LoggerCallback logger);
void setConfigurationDir(const char *directory);
void setExtensionSettings(const char *fileName);
"""

# The thirteen entry points, each looked up when the library loads so that
# a file missing one is refused at once rather than at its first call.
ENTRY_POINTS = (
    "convertTo",
    "convertFrom",
    "release",
    "perProcessInit",
    "perProcessTerm",
    "init",
    "resetContext",
    "releaseContext",
    "setConvertToCallback",
    "setConvertFromCallback",
    "setLoggerCallback",
    "setConfigurationDir",
    "setExtensionSettings",
)
