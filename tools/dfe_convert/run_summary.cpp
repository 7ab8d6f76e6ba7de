/*
 * Counts what a run converted and which faults its calls gave, and shows progress on stderr.
 * addCall records one result, add merges another summary by sums and a bitwise or, so the order of
 * merging does not matter, and line turns the totals into one sentence. Progress redraws a single
 * terminal line, which clear wipes.
 */
#include "run_summary.h"

#include <chrono>
#include <cstdio>

#include "code_names.h"
#include "result_names.h"
#include "urlencoding_dfe.h"

namespace dfe_convert {
namespace {

// Indexed like the converted counters, so the order here must match theirs.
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
    // One counter per bit: a result with bits 0 and 3 set raises faults[0] and faults[3].
    for (int bit = 0; bit < 10; ++bit)
        if (result & (1 << bit)) ++faults[static_cast<std::size_t>(bit)];
}

void RunSummary::add(const RunSummary &other) {
    entries += other.entries;
    for (std::size_t i = 0; i < converted.size(); ++i) converted[i] += other.converted[i];
    for (std::size_t i = 0; i < faults.size(); ++i) faults[i] += other.faults[i];
    faultsSeen |= other.faultsSeen;
}

std::string RunSummary::line() const {
    std::string text = std::to_string(entries) + (entries == 1 ? " entry" : " entries") + "; converted: ";
    for (std::size_t i = 0; i < kPartCount; ++i)
        text += std::string(i ? ", " : "") + kPartNames[i] + " " + std::to_string(converted[i]);
    text += "; faults: ";
    bool any = false;
    for (const dfe::CodeName &row : dfe::kFaultNames) {
        // Left out of the text, so a run with no other fault reads "none".
        if (row.code == DFE_FAULT_EMPTY_ENTITY_FIELD) continue;
        // Turns a code into its counter's index, 8 into 3; it relies on the code having exactly
        // one bit set.
        std::size_t bit = 0;
        while ((1 << bit) != row.code) ++bit;
        if (faults[bit] == 0) continue;
        text += std::string(any ? ", " : "") + faultNames(row.code, true)[0] + " " +
                std::to_string(faults[bit]);
        any = true;
    }
    if (!any) text += "none";
    return text;
}

Progress::Progress(bool enabled) : enabled_(enabled), start_(nowMs()) {}

void Progress::show(std::size_t entries, std::size_t done, std::size_t total) {
    if (!enabled_) return;
    const int64_t now = nowMs();
    // Quiet for the first second, then at least 250 ms between redraws.
    if (now - start_ < 1000 || now - last_ < 250) return;
    last_ = now;
    const unsigned percent = total == 0 ? 100u : static_cast<unsigned>(done * 100 / total);
    std::fprintf(stderr, "\rdfe-convert: %zu entries, %u%%", entries, percent);
    shown_ = true;
}

void Progress::clear() {
    // Returns to the line's start and erases it, only if something was drawn.
    if (shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
}

}  // namespace dfe_convert
