#include "cli/input_list.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "basics/errors.h"
#include "io/output_file.h"

namespace dfe_convert {
namespace {

namespace fs = std::filesystem;

bool endsWith(const std::string &text, const char *suffix) {
    const std::string end = suffix;
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const char *extensionOf(const std::string &name, const InputFormat &input) {
    for (const char *const *extension = input.extensions; *extension != nullptr; ++extension)
        if (endsWith(name, *extension)) return *extension;
    return nullptr;
}

std::string extensionList(const InputFormat &input) {
    std::string list;
    for (const char *const *extension = input.extensions; *extension != nullptr; ++extension)
        list += std::string(list.empty() ? "" : extension[1] == nullptr ? " or " : ", ") + "*" + *extension;
    return list;
}

// `below`: the file's path under the directory given, for its output's name.
struct Found {
    std::string path, below;
};

void addDirectory(std::vector<Found> &found, const std::string &directory, const InputListRequest &request) {
    std::vector<Found> files;
    std::error_code error;
    const auto options = fs::directory_options::none;
    auto add = [&](const fs::directory_entry &entry, const fs::path &relative) {
        const std::string name = entry.path().filename().string();
        std::error_code typeError;
        if (name.empty() || name[0] == '.' || !entry.is_regular_file(typeError)) return;
        if (extensionOf(name, *request.input) != nullptr) files.push_back({entry.path().string(), relative.string()});
    };
    if (request.recursive) {
        fs::recursive_directory_iterator it(directory, options, error), end;
        for (; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (!name.empty() && name[0] == '.') {
                it.disable_recursion_pending();
                continue;
            }
            add(*it, fs::relative(it->path(), directory));
        }
    } else {
        fs::directory_iterator it(directory, options, error), end;
        for (; !error && it != end; it.increment(error)) add(*it, it->path().filename());
    }
    if (error) throw InputError(directory + ": " + error.message());
    if (files.empty())
        throw InputError(directory + ": no file named " + extensionList(*request.input) + " in it" +
                         (request.recursive ? "" : " (-r reads its subdirectories too)"));
    std::sort(files.begin(), files.end(), [](const Found &a, const Found &b) { return a.path < b.path; });
    found.insert(found.end(), files.begin(), files.end());
}

std::string outputName(const Found &file, const InputListRequest &request) {
    std::string name = file.path == "-" ? "stdin" : file.below;
    if (const char *extension = extensionOf(name, *request.input)) name.resize(name.size() - std::string(extension).size());
    return (fs::path(request.outputPath) / (name + request.format->extension)).string();
}

}  // namespace

void makeOutputDirectories(const std::vector<RunInput> &inputs) {
    for (const RunInput &input : inputs) {
        std::error_code error;
        const fs::path parent = fs::path(input.outputPath).parent_path();
        if (!parent.empty()) fs::create_directories(parent, error);
        if (error) throw OutputError(parent.string() + ": " + error.message());
    }
}

bool namesDirectory(const std::string &path) {
    std::error_code error;
    return !path.empty() && (path.back() == '/' || fs::is_directory(path, error));
}

std::vector<RunInput> listInputs(const InputListRequest &request) {
    std::vector<Found> found;
    for (const std::string &path : request.paths) {
        std::error_code error;
        if (path != "-" && fs::is_directory(path, error)) addDirectory(found, path, request);
        else found.push_back({path, fs::path(path).filename().string()});
    }
    if (std::count_if(found.begin(), found.end(), [](const Found &f) { return f.path == "-"; }) > 1)
        throw UsageError("stdin ('-') can be read only once");
    const bool filePerInput = found.size() > 1 && request.format->documentPerInput;
    if (filePerInput && request.outputPath.empty())
        throw UsageError(std::string("--format ") + request.format->name +
                         " writes one file per input: name a directory with -o DIR");
    const bool toDirectory = filePerInput || namesDirectory(request.outputPath);
    std::vector<RunInput> inputs;
    std::map<std::string, std::string> outputs;  // output path -> its input
    for (const Found &file : found) {
        RunInput input{file.path, toDirectory ? outputName(file, request) : std::string()};
        if (toDirectory) {
            const auto [at, added] = outputs.emplace(input.outputPath, file.path);
            if (!added)
                throw UsageError("'" + at->second + "' and '" + file.path + "' would both be written to '" +
                                 input.outputPath + "'");
        }
        inputs.push_back(std::move(input));
    }
    for (const RunInput &input : inputs)
        refuseOutputOverInput(toDirectory ? input.outputPath : request.outputPath, input.path);
    return inputs;
}

}  // namespace dfe_convert
