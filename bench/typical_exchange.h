// One typical HTTP exchange: 20 request headers, 5 cookies, 15 response
// headers, a 2 KiB form body and a query string. Or one of short headers
// alone: 24 request and 24 response header pairs such as
// "Accept-Encoding: gzip".
#ifndef DFE_BENCH_TYPICAL_EXCHANGE_H
#define DFE_BENCH_TYPICAL_EXCHANGE_H

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "urlencoding_dfe.h"

namespace bench {

// The exchange's texts and an Entity over them. The Entity points into the
// object, which therefore is neither copied nor moved.
class TypicalExchange {
public:
    // Plain texts, as a host would encode them; or their encodings, as a host
    // would decode them.
    static std::unique_ptr<TypicalExchange> plain();
    static std::unique_ptr<TypicalExchange> encoded();
    static std::unique_ptr<TypicalExchange> shortHeaders(bool encoded);

    TypicalExchange(const TypicalExchange &) = delete;
    TypicalExchange &operator=(const TypicalExchange &) = delete;

    const Entity &entity() const { return entity_; }
    // Every text of the exchange, names and values, in one list: what the raw
    // libcurl calls are made on.
    const std::deque<std::string> &fields() const { return texts_; }

private:
    explicit TypicalExchange(bool encode);
    TypicalExchange(bool encode, bool shortHeadersOnly);
    Buffer keep(std::string text);
    PairList list(const std::vector<std::pair<std::string, std::string>> &pairs);

    bool encode_;
    std::deque<std::string> texts_;  // grows without moving what it holds
    std::vector<std::unique_ptr<NameValuePair>> pairs_;
    std::vector<std::vector<NameValuePair *>> lists_;
    Entity entity_{};
};

}  // namespace bench

#endif
