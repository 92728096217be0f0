/*
 * Keeps a name-keyed table of fuzz targets, filled by the global initialisers that the
 * registration macros create, and picks one by the file name the program was started as. Each
 * registration compares its name with the file it came from, and any mismatch is recorded. A
 * recorded mismatch makes every selection fail and lists the offenders. Selection also fails,
 * listing the known targets, when the name is unknown or has no input function.
 */
#include "fuzz/support/FuzzTarget.h"

#include <cstdio>
#include <map>
#include <string_view>

namespace halvorn::fuzz {

namespace {

// Filled while the globals of the target files are made, before main.
std::map<std::string, FuzzTarget>& Registry() {
    // A function-local static, so the map exists whatever order the target files' globals are made
    // in.
    static std::map<std::string, FuzzTarget> targets;
    return targets;
}

// Registrations whose name is not their file's: kept to refuse the start with.
std::vector<std::string>& Mismatches() {
    static std::vector<std::string> found;
    return found;
}

std::string_view FileName(std::string_view path) {
    // Both separators are searched, so a `__FILE__` with backslashes gives its file name too.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view WithoutExtension(std::string_view name) {
    // Only the last extension is cut: "a.b.cpp" gives "a.b".
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

// "fuzz/VoiceSetFuzz.cpp" with name "VoiceSetFuzz" matches. `operator[]` creates the entry on
// first use, so a target's two registrations land in one entry, and a repeated registration of the
// same kind overwrites the earlier one.
FuzzTarget& Entry(const char* name, const char* file) {
    if (WithoutExtension(FileName(file)) != name) {
        Mismatches().push_back(std::string(name) + " (in " + file + ")");
    }
    FuzzTarget& target = Registry()[name];
    target.name = name;
    target.file = file;
    return target;
}

}  // namespace

bool RegisterTestOneInput(const char* name, const char* file, TestOneInputFunction function) {
    Entry(name, file).testOneInput = function;
    return true;
}

bool RegisterInitialize(const char* name, const char* file, InitializeFunction function) {
    Entry(name, file).initialize = function;
    return true;
}

// The map keeps its keys ordered, so the copies come out sorted by name.
std::vector<FuzzTarget> RegisteredTargets() {
    std::vector<FuzzTarget> targets;
    for (const auto& [name, target] : Registry()) {
        targets.push_back(target);
    }
    return targets;
}

const FuzzTarget* SelectTarget(const char* programPath) {
    if (!Mismatches().empty()) {
        for (const std::string& mismatch : Mismatches()) {
            std::fprintf(stderr, "fuzz: target %s is not named after its file\n", mismatch.c_str());
        }
        return nullptr;
    }
    // A null path gives an empty name, which takes the unknown-name branch.
    const std::string name(FileName(programPath != nullptr ? programPath : ""));
    const auto found = Registry().find(name);
    // A target that registered only an initialise function cannot be selected.
    if (found != Registry().end() && found->second.testOneInput != nullptr) {
        return &found->second;
    }
    std::fprintf(stderr,
                 "fuzz: no fuzz target named \"%s\"; this program runs the target it is started as, through the "
                 "link named after it beside it. Targets:\n",
                 name.c_str());
    for (const auto& [known, target] : Registry()) {
        std::fprintf(stderr, "  %s%s\n", known.c_str(), target.testOneInput == nullptr ? " (no input function)" : "");
    }
    return nullptr;
}

}  // namespace halvorn::fuzz
