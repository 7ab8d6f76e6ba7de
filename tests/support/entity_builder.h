// Exchanges for the tests to hand the plug-in: byte strings in and out of
// Buffers, entities built from strings, the fields an Entity converts, and a
// reporter that remembers what it was asked.
#ifndef DFE_TESTS_SUPPORT_ENTITY_BUILDER_H
#define DFE_TESTS_SUPPORT_ENTITY_BUILDER_H

#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "urlencoding_dfe.h"

namespace testing_support {

inline Buffer bufferOf(std::string_view bytes) {
    Buffer b;
    b.data = reinterpret_cast<uint8_t *>(const_cast<char *>(bytes.data()));
    b.length = static_cast<uint32_t>(bytes.size());
    return b;
}

inline std::string textOf(const Buffer &b) {
    if (b.data == nullptr) return std::string();
    return std::string(reinterpret_cast<const char *>(b.data), b.length);
}

// An input Entity whose records and bytes live as long as this object.
class EntityBuilder {
public:
    EntityBuilder() { std::memset(&entity_, 0, sizeof entity_); }
    EntityBuilder(const EntityBuilder &) = delete;
    EntityBuilder &operator=(const EntityBuilder &) = delete;

    EntityBuilder &set(Buffer Entity::*field, std::string bytes) {
        entity_.*field = keep(std::move(bytes));
        return *this;
    }
    EntityBuilder &setList(PairList Entity::*field,
                           const std::vector<std::pair<std::string, std::string>> &pairs) {
        lists_.emplace_back();
        auto &pointers = lists_.back();
        for (const auto &p : pairs) {
            records_.push_back(NameValuePair{keep(p.first), keep(p.second)});
            pointers.push_back(&records_.back());
        }
        pointers.push_back(nullptr);
        entity_.*field = pointers.data();
        return *this;
    }
    const Entity *get() const { return &entity_; }
    Entity *mutableEntity() { return &entity_; }

private:
    Buffer keep(std::string bytes) {
        bytes_.push_back(std::move(bytes));
        return bufferOf(bytes_.back());
    }
    Entity entity_;
    std::deque<std::string> bytes_;
    std::deque<NameValuePair> records_;
    std::deque<std::vector<NameValuePair *>> lists_;
};

// The six Buffer fields and the three lists of an Entity with the kinds
// they convert under, in the order a conversion visits them. Written out
// here on purpose, apart from the plug-in's own table (entity_fields.h), so
// that the tests check that table instead of repeating it.
const std::pair<Buffer Entity::*, int32_t> kBufferFields[] = {
    {&Entity::buffer, DFE_KIND_BUFFER},
    {&Entity::requestBody, DFE_KIND_REQUEST_BODY},
    {&Entity::responseBody, DFE_KIND_RESPONSE_BODY},
    {&Entity::searchPath, DFE_KIND_SEARCH_PATH},
    {&Entity::requestHeadersBlock, DFE_KIND_REQUEST_HEADERS_BLOCK},
    {&Entity::responseHeadersBlock, DFE_KIND_RESPONSE_HEADERS_BLOCK},
};
const std::pair<PairList Entity::*, int32_t> kListFields[] = {
    {&Entity::requestHeaders, DFE_KIND_REQUEST_HEADER},
    {&Entity::requestCookies, DFE_KIND_REQUEST_COOKIES},
    {&Entity::responseHeaders, DFE_KIND_RESPONSE_HEADER},
};

inline const ConvertedPair &convertedAt(PairList list, size_t j) {
    return *reinterpret_cast<const ConvertedPair *>(list[j]);
}

// A reporter that says yes to chosen results and remembers what it was asked.
class RecordingReporter : public ConversionReporter {
public:
    explicit RecordingReporter(bool answer) : answer_(answer) {}
    bool shouldReport(int32_t fieldResult) override {
        asked.push_back(fieldResult);
        return answer_;
    }
    std::vector<int32_t> asked;

private:
    bool answer_;
};

}  // namespace testing_support

#endif
