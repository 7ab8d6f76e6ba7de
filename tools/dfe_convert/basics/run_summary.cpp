#include "basics/run_summary.h"

#include <chrono>
#include <cstdio>

#include "contract/code_names.h"
#include "basics/result_names.h"
#include "urlencoding_dfe.h"

namespace dfe_convert {
namespace {

const char *const kPartNames[kPartCount] = {
    "request headers", "request cookies", "request body",     "response headers",
    "response body",   "search path",     "query parameters", "form parameters",
};

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void RunSummary::addCall(int32_t result) {
    faultsSeen |= result & DFE_FAULT_MASK;
    for (int bit = 0; bit < 10; ++bit)
        if (result & (1 << bit)) ++faults[static_cast<std::size_t>(bit)];
}

void RunSummary::add(const RunSummary &other) {
    editsNotCarried += other.editsNotCarried;
    cutEntries += other.cutEntries;
    surrogateEntries += other.surrogateEntries;
    entries += other.entries;
    withoutResponse += other.withoutResponse;
    for (std::size_t i = 0; i < converted.size(); ++i) converted[i] += other.converted[i];
    for (std::size_t i = 0; i < faults.size(); ++i) faults[i] += other.faults[i];
    faultsSeen |= other.faultsSeen;
}

const char *partName(Part part) { return kPartNames[part]; }

std::vector<std::pair<std::string, std::size_t>> RunSummary::faultCounts() const {
    std::vector<std::pair<std::string, std::size_t>> counts;
    for (const dfe::CodeName &row : dfe::kFaultNames) {
        if (row.code == DFE_FAULT_EMPTY_ENTITY_FIELD) continue;
        std::size_t bit = 0;
        while ((1 << bit) != row.code) ++bit;
        if (faults[bit] != 0) counts.emplace_back(faultNames(row.code, true)[0], faults[bit]);
    }
    return counts;
}

namespace {

std::size_t bitOf(int32_t code) {
    std::size_t bit = 0;
    while ((1 << bit) != code) ++bit;
    return bit;
}

// A fault in a user's words; the faults the plug-in never gives keep its names.
std::string problemWords(int32_t code) {
    switch (code) {
        case DFE_FAULT_CONVERSION_FAILED: return "name not converted";
        case DFE_FAULT_INTERNAL_ERROR: return "internal error";
        case DFE_FAULT_WRONG_USAGE: return "wrong usage";
        case DFE_FAULT_ENGINE_FAILED: return "conversion engine failed";
        case DFE_FAULT_INSUFFICIENT_MEMORY: return "out of memory";
        default: return faultNames(code, true)[0];
    }
}

std::string calls(std::size_t count) { return std::to_string(count) + (count == 1 ? " call" : " calls"); }

}  // namespace

std::vector<std::pair<std::string, std::size_t>> RunSummary::problemCounts() const {
    std::vector<std::pair<std::string, std::size_t>> counts;
    for (const dfe::CodeName &row : dfe::kFaultNames) {
        if (row.code == DFE_FAULT_EMPTY_ENTITY_FIELD || row.code == DFE_FAULT_INCORRECT_INPUT_FORMAT) continue;
        const std::size_t count = faults[bitOf(row.code)];
        if (count != 0) counts.emplace_back(problemWords(row.code), count);
    }
    return counts;
}

std::size_t RunSummary::notUrlEncoded() const { return faults[bitOf(DFE_FAULT_INCORRECT_INPUT_FORMAT)]; }

std::string RunSummary::line(bool decoding) const {
    std::string text = std::to_string(entries) + (entries == 1 ? " entry" : " entries") +
                       (decoding ? "; decoded: " : "; encoded: ");
    for (std::size_t i = 0; i < kPartCount; ++i)
        text += std::string(i ? ", " : "") + kPartNames[i] + " " + std::to_string(converted[i]);
    text += "; problems: ";
    const auto counts = problemCounts();
    for (std::size_t i = 0; i < counts.size(); ++i)
        text += std::string(i ? ", " : "") + counts[i].first + " " + calls(counts[i].second);
    const auto entriesWith = [&](const char *words, std::size_t count) {
        if (count == 0) return;
        text += std::string(text.back() == ' ' ? "" : ", ") + words + " " + std::to_string(count) +
                (count == 1 ? " entry" : " entries");
    };
    entriesWith("cut at %00", cutEntries);
    entriesWith("lone surrogate replaced", surrogateEntries);
    if (text.back() == ' ') text += "none";
    if (notUrlEncoded() != 0) text += "; left as recorded, not URL-encoded: " + calls(notUrlEncoded());
    return text;
}

std::string strictFailureOf(std::size_t index, const std::string &url, int32_t faults,
                            int32_t strictFaults) {
    const int32_t counted = faults & strictFaults;
    std::string text = "entry " + std::to_string(index) + " (" + url + ") carried fault";
    if ((counted & (counted - 1)) != 0) text += "s";
    const char *separator = " ";
    for (const dfe::CodeName &row : dfe::kFaultNames) {
        if ((counted & row.code) == 0) continue;
        text += separator + std::to_string(row.code) + " (" + faultNames(row.code, true)[0] + ")";
        separator = ", ";
    }
    return text;
}

Progress::Progress(bool enabled) : enabled_(enabled), start_(nowMs()) {}

void Progress::show(std::size_t entries, std::size_t done, std::size_t total) {
    if (!enabled_) return;
    const int64_t now = nowMs();
    if (now - start_ < 1000 || now - last_ < 250) return;
    last_ = now;
    const unsigned percent = total == 0 ? 100u : static_cast<unsigned>(done * 100 / total);
    std::fprintf(stderr, "\rdfe-convert: %zu entries, %u%%", entries, percent);
    shown_ = true;
}

void Progress::clear() {
    if (shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
}

}  // namespace dfe_convert
