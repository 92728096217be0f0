/*
 * SchemaDump::Parse turns a list of words such as "enter:Name", "int:Name", "each:Name" … "end",
 * "leave" and "enum:Name=A,B=5" into steps_. It links each "each" to its matching "end" and builds
 * the enumeration tables. Run then walks a TGDataReader through those steps, and RunRange and
 * RunValue print an indented line for every element entered, repeated or read, with "missing" or
 * "failed" where the reader refuses. Run uses steps_ as the last Parse left it.
 */
#include "tools/datadump/SchemaDump.h"

#include <cstdlib>

#include "framework/memory/TGMemory.h"

namespace {

// Kinds that read a single named value; RunValue handles them.
const char* const kValueKinds[] = {"int", "uint", "short", "float", "bool", "string", "copy", "color", "enum"};

bool IsValueKind(const std::string& kind) {
    for (const char* k : kValueKinds) {
        if (kind == k) {
            return true;
        }
    }
    return false;
}

// Keeps empty parts: "a,,b" gives {"a", "", "b"}, "" gives {""}, and text without the separator
// gives itself.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            return parts;
        }
        start = at + 1;
    }
}

// Two spaces for each level of depth.
void Indent(std::FILE* out, int depth) {
    for (int i = 0; i < depth; ++i) {
        std::fputs("  ", out);
    }
}

}  // namespace

bool SchemaDump::Parse(const std::vector<std::string>& words, std::string& reason) {
    steps_.clear();
    std::vector<std::size_t> open;
    for (const std::string& word : words) {
        Step step;
        // A word without a colon is all kind and gets an empty name.
        const std::size_t colon = word.find(':');
        step.kind = word.substr(0, colon);
        step.name = colon == std::string::npos ? "" : word.substr(colon + 1);
        if (step.kind == "leave" || step.kind == "end") {
            // "leave" and "end" refuse any colon, even "leave:" with nothing after it.
            if (colon != std::string::npos) {
                reason = std::string("\"") + word + "\" takes no name";
                return false;
            }
        } else if ((step.kind == "enter" || step.kind == "each" || IsValueKind(step.kind)) && !step.name.empty()) {
            if (step.kind == "enum") {
                const std::size_t equals = step.name.find('=');
                if (equals == std::string::npos) {
                    reason = std::string("\"") + word + "\" needs its texts: enum:Name=Text,Text";
                    return false;
                }
                std::int32_t next = 0;
                // Each item takes the value that follows the previous one unless it gives "=n".
                // "enum:Mode=Off,On,Fast=10,Max" gives Off 0, On 1, Fast 10 and Max 11. A
                // non-numeric value gives 0 through strtol.
                for (const std::string& item : Split(step.name.substr(equals + 1), ',')) {
                    const std::size_t valueAt = item.find('=');
                    if (valueAt != std::string::npos) {
                        next = static_cast<std::int32_t>(std::strtol(item.c_str() + valueAt + 1, nullptr, 10));
                    }
                    step.enumTexts.push_back(item.substr(0, valueAt));
                    // The text pointer is filled in only after all steps are stored.
                    step.enumTable.push_back({nullptr, next++});
                }
                // From here on, the name is only the part before '='.
                step.name = step.name.substr(0, equals);
            }
        } else {
            reason = std::string("unknown step \"") + word + "\"";
            return false;
        }
        if (step.kind == "each") {
            // `open` is a stack of indices of "each" steps still waiting for an "end", so nested
            // loops pair up innermost first.
            open.push_back(steps_.size());
        } else if (step.kind == "end") {
            if (open.empty()) {
                reason = "\"end\" without \"each\"";
                return false;
            }
            // Records this "end"'s own index: for "each:A", "int:x", "end", step 0 gets end = 2.
            steps_[open.back()].end = steps_.size();
            open.pop_back();
        }
        steps_.push_back(std::move(step));
    }
    if (!open.empty()) {
        reason = "\"each\" without \"end\"";
        return false;
    }
    // The enumeration tables point into their own step's texts, which no longer move.
    for (Step& step : steps_) {
        for (std::size_t i = 0; i < step.enumTexts.size(); ++i) {
            step.enumTable[i].text = step.enumTexts[i].c_str();
        }
        if (step.kind == "enum") {
            // A closing entry with null text ends every enumeration table.
            step.enumTable.push_back({nullptr, 0});
        }
    }
    return true;
}

// Runs every step from the top at depth 0.
void SchemaDump::Run(TGDataReader& reader, std::FILE* out) const { RunRange(reader, out, 0, steps_.size(), 0); }

// Runs steps [first, last). `depth` is local, so changes made inside a range never reach its
// caller.
void SchemaDump::RunRange(TGDataReader& reader, std::FILE* out, std::size_t first, std::size_t last, int depth) const {
    for (std::size_t i = first; i < last; ++i) {
        const Step& step = steps_[i];
        if (step.kind == "enter") {
            const bool entered = reader.EnterElement(step.name.c_str());
            Indent(out, depth);
            // A missing element is printed but not entered, so the depth stays, and later steps
            // read at the current level.
            std::fprintf(out, "enter %s%s\n", step.name.c_str(), entered ? "" : " missing");
            depth += entered ? 1 : 0;
        } else if (step.kind == "leave") {
            const bool left = reader.LeaveElement();
            // Depth only drops when the reader reports leaving, and never below 0.
            depth -= depth > 0 && left ? 1 : 0;
            Indent(out, depth);
            std::fprintf(out, "leave%s\n", left ? "" : " failed");
        } else if (step.kind == "each") {
            int count = 0;
            // The body runs once for each successful EnterElement, and never when the first
            // attempt fails.
            while (reader.EnterElement(step.name.c_str())) {
                Indent(out, depth);
                std::fprintf(out, "%s #%d\n", step.name.c_str(), count++);
                // The body is the range between this "each" and its "end", one level deeper.
                RunRange(reader, out, i + 1, step.end, depth + 1);
                reader.LeaveElement();
            }
            Indent(out, depth);
            std::fprintf(out, "%s: %d found\n", step.name.c_str(), count);
            // Jumps to the "end" step, which the loop's increment then passes: with "each" at 0
            // and "end" at 2, the next step run is 3.
            i = step.end;
        } else {
            RunValue(reader, out, step, depth);
        }
    }
}

// Prints the kind and name first, then finishes the line with " = value" or " missing" once the
// read is known.
void SchemaDump::RunValue(TGDataReader& reader, std::FILE* out, const Step& step, int depth) const {
    const char* name = step.name.c_str();
    Indent(out, depth);
    std::fprintf(out, "%s %s", step.kind.c_str(), name);
    bool read = false;
    if (step.kind == "int") {
        std::int32_t v = 0;
        if ((read = reader.ReadInt(name, v))) {
            std::fprintf(out, " = %d\n", v);
        }
    } else if (step.kind == "uint") {
        std::uint32_t v = 0;
        if ((read = reader.ReadUInt(name, v))) {
            std::fprintf(out, " = %u\n", v);
        }
    } else if (step.kind == "short") {
        std::uint16_t v = 0;
        if ((read = reader.ReadShort(name, v))) {
            std::fprintf(out, " = %u\n", static_cast<unsigned>(v));
        }
    } else if (step.kind == "float") {
        float v = 0;
        if ((read = reader.ReadFloat(name, v))) {
            // Nine significant digits, enough to tell any two float values apart.
            std::fprintf(out, " = %.9g\n", static_cast<double>(v));
        }
    } else if (step.kind == "bool") {
        bool v = false;
        if ((read = reader.ReadBool(name, v))) {
            std::fprintf(out, " = %s\n", v ? "true" : "false");
        }
    } else if (step.kind == "string") {
        const char* v = nullptr;
        if ((read = reader.ReadString(name, v))) {
            // A read that succeeds with no text prints "(no text)" instead of passing null to %s.
            std::fprintf(out, v != nullptr ? " = \"%s\"\n" : " = (no text)\n", v);
        }
    } else if (step.kind == "copy") {
        char* v = nullptr;
        if ((read = reader.ReadStringCopy(name, v))) {
            std::fprintf(out, v != nullptr ? " = \"%s\"\n" : " = (no text)\n", v);
        }
        // The copy belongs to the caller and is released here whether or not the read succeeded.
        TGFree(v);
    } else if (step.kind == "color") {
        float c[4] = {};
        // Reads four floats into `c` through the shared colour helper.
        if ((read = ReadColorElement(reader, name, c))) {
            std::fprintf(out, " = %.9g %.9g %.9g %.9g\n", static_cast<double>(c[0]), static_cast<double>(c[1]),
                         static_cast<double>(c[2]), static_cast<double>(c[3]));
        }
    } else if (step.kind == "enum") {
        std::int32_t v = 0;
        // The table built in Parse ends with its null-text entry.
        if ((read = reader.ReadEnum(name, v, step.enumTable.data()))) {
            std::fprintf(out, " = %d\n", v);
        }
    }
    // Every failed read, whatever its kind, ends the line the same way.
    if (!read) {
        std::fputs(" missing\n", out);
    }
}
