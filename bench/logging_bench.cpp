// What the trace line of convertFrom costs: convertFrom with no logger
// registered, the same transform without any log statement, and convertFrom
// with a logger that discards the line.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_groups.h"
#include "bench_inputs.h"
#include "contest.h"
#include "entity_calls.h"
#include "interface/entity_transform.h"

namespace bench {
namespace {

void discard(int32_t, const char *, const char *message) { benchmark::DoNotOptimize(message); }

// convertFrom minus its trace line.
int32_t transformOnly(const Entity *input, Entity **output, void *hostContext,
                      ConversionReporter *reporter) {
    return dfe::transformEntity(input, output, dfe::Direction::Encode, hostContext, reporter);
}

Contender encoding(const char *name, EntryPoint entry, LoggerCallback logger,
                   const std::string &body) {
    return {name, [=, &body](size_t times) {
                setLoggerCallback(logger);
                for (size_t i = 0; i < times; ++i) benchmark::DoNotOptimize(convertBody(entry, body));
                setLoggerCallback(nullptr);  // every other benchmark runs without one
            }};
}

// A short body, so that the line weighs as much as it ever can.
void runLogging(benchmark::State &state) {
    static const std::string body = makeInput(InputKind::FormData, 64);
    runContest(state,
               {encoding("no_logger", convertFrom, nullptr, body),
                encoding("no_log_statement", transformOnly, nullptr, body),
                encoding("discarding_logger", convertFrom, discard, body)},
               batchFor(body.size()));
}

}  // namespace

void registerLoggingBenchmarks() { benchmark::RegisterBenchmark("logging/encode64", runLogging); }

}  // namespace bench
