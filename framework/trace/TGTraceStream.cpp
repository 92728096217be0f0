/*
 * Keeps one process-wide trace configuration behind a mutex: a list of outputs that it owns, and
 * two sets of type names, filled from a configuration file and consulted on each write. ReadConfig
 * empties everything, then reads the file line by line. ParseLine cuts off '#' comments and passes
 * the text after the first ':' to AddOutputs or AddTypes, depending on how the line begins.
 * IsTypeEnabled tests a name against both sets, and Write sends the prefix, text and newline to
 * each output in list order. Every public method holds the mutex for its whole body, so the
 * helpers in the anonymous namespace assume it is already held.
 */
#include "framework/trace/TGTraceStream.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/containers/TGTStringMap.h"
#include "framework/files/TGFile.h"
#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTraceDebugWindowOutput.h"
#include "framework/trace/TGTraceLogFileOutput.h"
#include "framework/trace/TGTraceOutput.h"

namespace {

// Used both as the size of the stack buffer in ReadConfig and as the capacity passed to ReadLine,
// so the two always agree.
constexpr int32_t kStreamLineCapacity = 1024;

struct TraceStreamState {
    std::mutex mutex;
    std::vector<std::unique_ptr<TGTraceOutput>> outputs;
    TGTStringMap<int> shownTypes;  // 37 buckets, names compared ignoring case
    TGTStringMap<int> excludedTypes;
};

// As a function-local static, the state is created on first use by whichever public method runs
// first, and that creation is thread-safe.
TraceStreamState& StreamState() {
    // Never destroyed, so that code running at exit may still ask and write.
    static TraceStreamState* const state = new TraceStreamState;
    return *state;
}

bool IsItemBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The comma-separated items of a value, without the blanks around them; empty items are dropped.
std::vector<std::string> SplitItems(std::string_view value) {
    std::vector<std::string> items;
    size_t start = 0;
    // The test uses <= so that an empty value or a trailing comma still gets one last pass;
    // "a,,b," gives the passes "a", "", "b" and "" and keeps ["a", "b"].
    while (start <= value.size()) {
        size_t end = value.find(',', start);
        if (end == std::string_view::npos) {
            end = value.size();
        }
        std::string_view item = value.substr(start, end - start);
        while (!item.empty() && IsItemBlank(item.front())) {
            item.remove_prefix(1);
        }
        while (!item.empty() && IsItemBlank(item.back())) {
            item.remove_suffix(1);
        }
        if (!item.empty()) {
            items.emplace_back(item);
        }
        // After the last item, end equals size, so start becomes size + 1 and the loop stops.
        start = end + 1;
    }
    return items;
}

// "LogFile(name)": the name between the parentheses, blanks removed; empty when there is none.
std::string LogFileName(std::string_view item) {
    const size_t open = item.find('(');
    // The ')' is searched from the '(' onward, so a ')' before it does not count; "LogFile( t.log
    // )" gives "t.log", and "LogFile(a, b)" gives only "a".
    const size_t close = item.find(')', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || close == std::string_view::npos) {
        return {};
    }
    const std::vector<std::string> inside = SplitItems(item.substr(open + 1, close - open - 1));
    return inside.empty() ? std::string() : inside.front();
}

void AddOutputs(TraceStreamState& state, std::string_view value) {
    for (const std::string& item : SplitItems(value)) {
        // Only the start of each item is compared, and items matching neither prefix are ignored.
        if (item.starts_with("DebugWindow")) {
            state.outputs.push_back(std::make_unique<TGTraceDebugWindowOutput>());
        } else if (item.starts_with("LogFile")) {
            const std::string name = LogFileName(item);
            // A LogFile item without a name in parentheses adds no output.
            if (!name.empty()) {
                state.outputs.push_back(std::make_unique<TGTraceLogFileOutput>(name.c_str(), false));
            }
        }
    }
}

void AddTypes(TGTStringMap<int>& types, std::string_view value) {
    for (const std::string& item : SplitItems(value)) {
        // The stored value is never read; only whether the key is present matters, so a repeated
        // name just sets the same key again.
        types.SetAt(item.c_str(), 1);
    }
}

void ParseLine(TraceStreamState& state, char* line) {
    // The comment is cut off first, so a ':' inside a comment cannot make the line count.
    if (char* comment = std::strchr(line, '#')) {
        *comment = '\0';
    }
    const char* colon = std::strchr(line, ':');
    if (colon == nullptr) {
        return;
    }
    const std::string_view text(line);
    const std::string_view value(colon + 1);
    // Keys match only at the very start of the line, so a line with leading blanks is ignored.
    if (text.starts_with("Outputs")) {
        AddOutputs(state, value);
    } else if (text.starts_with("ShowType")) {
        AddTypes(state.shownTypes, value);
    } else if (text.starts_with("ExcludeType")) {
        AddTypes(state.excludedTypes, value);
    }
}

// The caller must hold state.mutex; clearing the vector destroys the outputs, because the vector
// owns them through unique_ptr.
void ResetLocked(TraceStreamState& state) {
    state.outputs.clear();
    state.shownTypes.RemoveAll();
    state.excludedTypes.RemoveAll();
}

}  // namespace

bool TGTraceStream::ReadConfig() {
    TraceStreamState& state = StreamState();
    const std::lock_guard lock(state.mutex);
    // The reset comes before the path is built, so each false return below also leaves no outputs
    // and no filters.
    ResetLocked(state);
    char path[1024];
    if (!TGPlatform::Instance().BuildPath(path, CONFIG_FILE)) {
        return false;
    }
    TGFile file;
    if (!file.Open(path, TGFile::MODE_READ, 0)) {
        return false;
    }
    char line[kStreamLineCapacity];
    // Each line is parsed as soon as it is read, so outputs are added in file order and repeated
    // ShowType or ExcludeType lines add to their sets.
    while (file.ReadLine(line, kStreamLineCapacity) != nullptr) {
        ParseLine(state, line);
    }
    return true;
}

void TGTraceStream::DeleteAllOutputs() {
    TraceStreamState& state = StreamState();
    const std::lock_guard lock(state.mutex);
    state.outputs.clear();
}

void TGTraceStream::Reset() {
    TraceStreamState& state = StreamState();
    const std::lock_guard lock(state.mutex);
    ResetLocked(state);
}

bool TGTraceStream::IsTypeEnabled(const char* typeName) {
    TraceStreamState& state = StreamState();
    const std::lock_guard lock(state.mutex);
    int unused = 0;
    // A name is checked against the exclusions only after passing the shown set, so a name that
    // appears in both sets is disabled.
    if (state.shownTypes.GetCount() != 0 && !state.shownTypes.Lookup(typeName, unused)) {
        return false;
    }
    return !state.excludedTypes.Lookup(typeName, unused);
}

void TGTraceStream::Write(const char* typeName, const char* text) {
    TraceStreamState& state = StreamState();
    const std::lock_guard lock(state.mutex);
    for (const auto& output : state.outputs) {
        output->SetTypeName(typeName);
        // The type name stays set on the output while the prefix is printed and is cleared before
        // the text is printed.
        if (text != nullptr && text[0] != '\0') {
            if (typeName != nullptr) {
                output->Print(typeName);
            }
            output->Print(": ");
            output->SetTypeName(nullptr);
            output->Print(text);
        }
        // Whether the newline and EndLine happen depends on the type name the output reports at
        // this point; with non-empty text it was just set to null.
        if (output->GetTypeName() == nullptr) {
            output->Print("\n");
            output->EndLine();
        }
        // Cleared again so that no output keeps this call's type name after Write returns.
        output->SetTypeName(nullptr);
    }
}

int32_t TGTraceStream::GetOutputCount() {
    TraceStreamState& state = StreamState();
    const std::lock_guard lock(state.mutex);
    return static_cast<int32_t>(state.outputs.size());
}

TGTraceOutput* TGTraceStream::GetOutput(int32_t index) {
    TraceStreamState& state = StreamState();
    const std::lock_guard lock(state.mutex);
    // The pointer returned below is still owned by the stream, and it is destroyed by
    // DeleteAllOutputs, Reset or ReadConfig.
    if (index < 0 || static_cast<size_t>(index) >= state.outputs.size()) {
        return nullptr;
    }
    return state.outputs[static_cast<size_t>(index)].get();
}
