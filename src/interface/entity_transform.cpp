#include "interface/entity_transform.h"

#include <cstdlib>

#include "common/failure_report.h"

namespace dfe {
namespace {

// A C host's reporter is a plain struct whose first member points at a table
// of one function: it has the layout of a C++ object but none of its type
// information, which the undefined-behaviour sanitizer would look up.
__attribute__((no_sanitize("vptr"))) bool askReporter(ConversionReporter *reporter,
                                                     int32_t result) {
    try {
        return reporter->shouldReport(result);
    } catch (...) {
        return false;  // a reporter that throws asks for nothing
    }
}

void freeBuffer(Buffer *buffer) {
    std::free(buffer->data);
    buffer->data = nullptr;
    buffer->length = 0;
}

void freeList(PairList *list) {
    if (*list == nullptr) return;
    for (NameValuePair **element = *list; *element != nullptr; ++element) {
        freeBuffer(&(*element)->name);
        freeBuffer(&(*element)->value);
        std::free(*element);
    }
    std::free(*list);
    *list = nullptr;
}

size_t countPairs(const PairList list) {
    size_t n = 0;
    while (list[n] != nullptr) ++n;
    return n;
}

}  // namespace

int32_t prepareConversionContext(void **) { return 0; }

int32_t finishConversionContext(void *) { return 0; }

int32_t convertField(Buffer *outputBuffer, const Buffer *inputBuffer, int32_t kind,
                     FieldConverter converter, void *hostContext, ConversionReporter *reporter) {
    int32_t result = converter(inputBuffer, outputBuffer, kind, hostContext, reporter);
    if (reporter != nullptr && askReporter(reporter, result)) {
        try {
            writeFailureReport(inputBuffer, kind, result);
        } catch (...) {
            // A report that cannot be written must not change the conversion.
        }
    }
    return result;
}

int32_t convertList(int32_t kind, const PairList inputList, PairList *outputListSlot,
                    FieldConverter converter, void *hostContext, ConversionReporter *reporter) {
    *outputListSlot = nullptr;
    if (inputList == nullptr || inputList[0] == nullptr) return DFE_FAULT_EMPTY_ENTITY_FIELD;

    const size_t n = countPairs(inputList);
    auto **output = static_cast<NameValuePair **>(std::calloc(n + 1, sizeof(NameValuePair *)));
    if (output == nullptr) return DFE_FAULT_INSUFFICIENT_MEMORY;

    bool nameFailed = false, memoryFailed = false, engineFailed = false;
    for (size_t j = 0; j < n; ++j) {
        auto *pair = static_cast<ConvertedPair *>(std::calloc(1, sizeof(ConvertedPair)));
        if (pair == nullptr) {
            // The array ends at the first null, so the rest cannot be kept.
            memoryFailed = true;
            break;
        }
        output[j] = reinterpret_cast<NameValuePair *>(pair);
        int32_t name = convertField(&pair->name, &inputList[j]->name, kind, converter,
                                    hostContext, reporter);
        int32_t value = convertField(&pair->value, &inputList[j]->value, kind, converter,
                                     hostContext, reporter);
        nameFailed |= name != kind;
        memoryFailed |= name == DFE_FAULT_INSUFFICIENT_MEMORY ||
                        value == DFE_FAULT_INSUFFICIENT_MEMORY;
        // A value the codec dropped is lost data, not a value that was
        // never URL-encoded: it must show in the list result too.
        engineFailed |= value == DFE_FAULT_ENGINE_FAILED;
        pair->valueConverted = value == kind ? 1 : 0;
    }
    if (output[0] == nullptr) {
        std::free(output);  // an array with no element is never handed out
        return DFE_FAULT_INSUFFICIENT_MEMORY;
    }
    *outputListSlot = output;
    if (memoryFailed) return DFE_FAULT_INSUFFICIENT_MEMORY;
    if (engineFailed) return DFE_FAULT_ENGINE_FAILED;
    return nameFailed ? DFE_FAULT_CONVERSION_FAILED : kind;
}

int32_t transformEntity(const Entity *entity, Entity **outEntity, FieldConverter converter,
                        void *hostContext, ConversionReporter *reporter) {
    if (entity == nullptr) return DFE_FAULT_WRONG_USAGE;
    auto *out = static_cast<Entity *>(std::calloc(1, sizeof(Entity)));
    if (out == nullptr) return DFE_FAULT_INSUFFICIENT_MEMORY;
    *outEntity = out;
    if (prepareConversionContext(&hostContext) != 0) return DFE_FAULT_INTERNAL_ERROR;

    struct BufferField {
        Buffer Entity::*field;
        int32_t kind;
    };
    static const BufferField bufferFields[] = {
        {&Entity::buffer, DFE_KIND_BUFFER},
        {&Entity::requestBody, DFE_KIND_REQUEST_BODY},
        {&Entity::responseBody, DFE_KIND_RESPONSE_BODY},
        {&Entity::searchPath, DFE_KIND_SEARCH_PATH},
        {&Entity::requestHeadersBlock, DFE_KIND_REQUEST_HEADERS_BLOCK},
        {&Entity::responseHeadersBlock, DFE_KIND_RESPONSE_HEADERS_BLOCK},
    };
    struct ListField {
        PairList Entity::*field;
        int32_t kind;
    };
    static const ListField listFields[] = {
        {&Entity::requestHeaders, DFE_KIND_REQUEST_HEADER},
        {&Entity::requestCookies, DFE_KIND_REQUEST_COOKIES},
        {&Entity::responseHeaders, DFE_KIND_RESPONSE_HEADER},
    };

    int32_t result = 0;
    for (const BufferField &f : bufferFields)
        result |= convertField(&(out->*f.field), &(entity->*f.field), f.kind, converter,
                               hostContext, reporter);
    for (const ListField &f : listFields)
        result |= convertList(f.kind, entity->*f.field, &(out->*f.field), converter, hostContext,
                              reporter);
    finishConversionContext(hostContext);
    return result;
}

void releaseEntity(Entity *entity) {
    if (entity == nullptr) return;
    freeList(&entity->requestHeaders);
    freeList(&entity->requestCookies);
    freeList(&entity->spareList);
    freeList(&entity->responseHeaders);
    for (Buffer *b : {&entity->requestBody, &entity->responseBody, &entity->searchPath,
                      &entity->buffer, &entity->requestHeadersBlock, &entity->responseHeadersBlock})
        freeBuffer(b);
    std::free(entity);
}

}  // namespace dfe
