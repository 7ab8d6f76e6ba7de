// What the tests of dfe-convert on recordings share: the program, the
// recorded fixtures, a scratch folder and shell runs for redirections that a
// pipe cannot show (/dev/full, a closed stdout, another working folder).
#ifndef DFE_TESTS_TOOL_HAR_SUPPORT_H
#define DFE_TESTS_TOOL_HAR_SUPPORT_H

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "process.h"
#include "support/temp_dir.h"

namespace har_test {

namespace fs = std::filesystem;
using nlohmann::json;

inline const std::string kProgram = DFE_CONVERT_PROGRAM;
inline const std::string kFixtures = DFE_HAR_FIXTURES_DIR;

// Every fixture: recorded ones first, then the crafted ones.
inline const std::vector<std::string> kFixtureNames = {
    "chromium-visit.har", "mitmproxy-visit.har", "crafted-har11-params-only.har",
    "crafted-unknown-encoding.har", "crafted-as-recorded.har"};

inline std::string fixture(const std::string &name) { return kFixtures + "/" + name; }

inline ProcessResult runHost(std::vector<std::string> arguments, const std::string &input = "") {
    arguments.insert(arguments.begin(), kProgram);
    return runProcess(arguments, input);
}

// Quotes a word for /bin/sh.
inline std::string quoted(const std::string &word) {
    std::string text = "'";
    for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

// Runs dfe-convert ARGUMENTS with the shell redirections in `redirections`.
inline ProcessResult runHostRedirected(const std::vector<std::string> &arguments,
                                       const std::string &redirections,
                                       const std::string &before = "") {
    std::string command = before + "exec " + quoted(kProgram);
    for (const std::string &argument : arguments) command += " " + quoted(argument);
    return runProcess({"/bin/sh", "-c", command + " " + redirections});
}

inline std::string readFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

inline json readJson(const std::string &path) { return json::parse(readFile(path)); }

inline bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// The report document of a fixture, decoded with default options.
inline json reportOf(const std::string &name, std::vector<std::string> options = {}) {
    options.insert(options.end(), {"har", fixture(name)});
    const ProcessResult run = runHost(options);
    if (run.exitStatus != 0) throw std::runtime_error(name + ": " + run.err);
    return json::parse(run.out);
}

// 1-based line and byte column of `offset` in `text`.
inline std::string positionOf(const std::string &text, std::size_t offset) {
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') ++line, lineStart = i + 1;
    return std::to_string(line) + ":" + std::to_string(offset - lineStart + 1);
}

}  // namespace har_test

#endif
