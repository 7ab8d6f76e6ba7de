// Every format of the table reaches the user: --help lists it with its
// words, --format takes its name, and a run writes it, decoding and encoding.
// A new format's row is tested here without a line more.
#include <gtest/gtest.h>

#include <string>

#include "har_support.h"
#include "writing/output_format.h"

namespace {

using namespace har_test;

TEST(OutputFormats, EachIsListedTakenAndWritten) {
    const std::string help = runHost({"--help"}).out;
    for (std::size_t i = 0; i < dfe_convert::kOutputFormatCount; ++i) {
        const dfe_convert::OutputFormat &format = *dfe_convert::kOutputFormats[i];
        EXPECT_TRUE(contains(help, std::string(" ") + format.name + " ")) << format.name;
        const std::string firstWords = std::string(format.help).substr(0, 20);
        EXPECT_TRUE(contains(help, firstWords)) << format.name;
        // A format of one input only is written of that input's example.
        const std::string mode = format.onlyInput != nullptr ? format.onlyInput : "har";
        const std::string input = std::string(DFE_EXAMPLES_DIR) + "/exchange." + mode;
        for (const char *direction : {"--decode", "--encode"}) {
            const ProcessResult run = runHost({direction, "--format", format.name, mode, input});
            EXPECT_EQ(run.exitStatus, 0) << format.name << " " << direction << ": " << run.err;
            EXPECT_FALSE(run.out.empty()) << format.name << " " << direction;
        }
    }
}

TEST(OutputFormats, AnUnknownNameIsRefusedWithTheNamesOfAll) {
    const ProcessResult run = runHost({"--format", "csv", "har", "x.har"});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_TRUE(contains(run.err, "unknown format 'csv' (" + dfe_convert::outputFormatNames() + ")")) << run.err;
    EXPECT_EQ(dfe_convert::outputFormatNames(), "report, har, jsonl, html or http");
}

}  // namespace
