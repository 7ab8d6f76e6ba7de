// The input Entity of one call, laid out over the bytes of an Exchange.
#ifndef DFE_CONVERT_ENTITY_INPUT_H
#define DFE_CONVERT_ENTITY_INPUT_H

#include <string_view>
#include <vector>

#include "exchange/exchange.h"
#include "urlencoding_dfe.h"

namespace dfe_convert {

// A Buffer over `bytes`, which must outlive it. Throws InputError naming
// `fieldName` when they are longer than a Buffer can say.
Buffer bufferOver(std::string_view bytes, const char *fieldName);

class EntityInput {
public:
    // Points into `exchange`, which must outlive this object. An empty list
    // becomes a null PairList. Throws InputError for a part longer than a
    // Buffer can say.
    explicit EntityInput(const Exchange &exchange);
    EntityInput(const EntityInput &) = delete;
    EntityInput &operator=(const EntityInput &) = delete;

    const Entity *get() const { return &entity_; }

private:
    PairList layOutList(const std::vector<NamedBytes> &pairs, const char *fieldName);

    Entity entity_{};
    // The records and the null-ended pointer lists of all three lists, each
    // sized once for all of them, so that the pointers into them stay valid.
    std::vector<NameValuePair> records_;
    std::vector<NameValuePair *> pointers_;
};

}  // namespace dfe_convert

#endif
