/*
 * Reads a data file whole into a tinyxml2 document and serves typed values from it by walking
 * child elements with a cursor. While converting, it records every successful value into a binary
 * twin. Open and OpenStream read and vet the text, parse it under the archive manager's parse
 * mutex and push the root element as the first cursor. EnterElement and LeaveElement push and pop
 * the cursor stack; each Read method finds the named element at or after the cursor, parses its
 * text and moves past it. Recorded bytes form runs, each prefixed by a 16-bit count that EndRun
 * fills in when a lookup fails; Close finishes the twin into a file or a caller's vector.
 */
#include "framework/data/TGXMLImporter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <tinyxml2.h>

#include "framework/config/CommandArgumentList.h"
#include "framework/data/TGImporter.h"
#include "framework/files/TGStream.h"
#include "framework/memory/TGMemory.h"
#include "framework/platform/TGDataName.h"
#include "framework/resources/TGArchiveManager.h"
#include "framework/resources/TGInstallFolder.h"
#include "framework/text/TextUtil.h"
#include "framework/trace/TGTrace.h"

namespace {

// Out-of-range texts clamp instead of wrapping: "3000000000" gives INT32_MAX. Text strtoll cannot
// read, such as "abc", gives 0.
std::int32_t ParseInt(const char* text) {
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
}

float ParseFloat(const char* text) {
    const double value = std::strtod(text, nullptr);
    // A finite double beyond float range becomes a signed infinity, so "1e39" gives HUGE_VALF.
    // Infinities and NaN pass through the cast unchanged.
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
        return value > 0 ? HUGE_VALF : -HUGE_VALF;
    }
    return static_cast<float>(value);
}

// Writes a little-endian 16-bit count, the form run counts take in the twin.
void AppendCount(std::vector<std::uint8_t>& out, std::uint16_t count) {
    out.push_back(static_cast<std::uint8_t>(count & 0xFF));
    out.push_back(static_cast<std::uint8_t>(count >> 8));
}

// Reads from the stream's position to its end; false when the data pass the limit.
bool ReadRest(TGStream& stream, std::string& text) {
    char chunk[16384];
    for (;;) {
        // Reads 16 KiB at a time and takes a read of zero or less as the end. OpenStream tells a
        // failed read apart afterwards through the stream's error state.
        const std::int32_t read = stream.Read(chunk, sizeof chunk);
        if (read <= 0) {
            return true;
        }
        // The check comes before appending, so a document of exactly kMaxDocumentSize bytes is
        // accepted and the text never grows past that size.
        if (text.size() + static_cast<std::size_t>(read) > static_cast<std::size_t>(TGXMLImporter::kMaxDocumentSize)) {
            return false;
        }
        text.append(chunk, static_cast<std::size_t>(read));
    }
}

const char* TextOf(const tinyxml2::XMLElement* element) {
    // Gives the first text child, skipping comments and child elements before it. An element
    // holding only child elements gives null.
    for (const tinyxml2::XMLNode* child = element->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (child->ToText() != nullptr) {
            return child->Value();
        }
    }
    return nullptr;
}

}  // namespace

TGXMLImporter::~TGXMLImporter() { Close(); }

std::size_t TGXMLImporter::CountMostAttributes(std::string_view text) {
    // Markup the parser reads as something other than a start tag, skipped to its end; a form
    // that never ends runs to the end of the text.
    static constexpr struct {
        std::string_view open;
        std::string_view close;
    } kSkipped[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}, {"</", ">"}};
    std::size_t most = 0;
    std::size_t at = text.find('<');
    while (at != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        std::size_t end = std::string_view::npos;
        bool skipped = false;
        for (const auto& form : kSkipped) {
            if (rest.starts_with(form.open)) {
                // The closing search starts after the opener, so "<!-->" does not close itself.
                const std::size_t close = text.find(form.close, at + form.open.size());
                end = close == std::string_view::npos ? close : close + form.close.size();
                skipped = true;
                break;
            }
        }
        if (!skipped) {
            // A start tag: each attribute needs one '=' outside its quoted value, and a quoted
            // value may hold '>' and '='.
            std::size_t count = 0;
            std::size_t i = at + 1;
            while (i < text.size() && text[i] != '>') {
                const char c = text[i];
                // A quote with no closing mate runs to the end of the text, which ends the scan.
                if (c == '"' || c == '\'') {
                    const std::size_t quote = text.find(c, i + 1);
                    i = quote == std::string_view::npos ? text.size() : quote + 1;
                    continue;
                }
                // Example: <a x="1>=" y='2'> counts 2, because the '>' and '=' inside the first
                // value are skipped along with it.
                if (c == '=') {
                    ++count;
                }
                ++i;
            }
            most = std::max(most, count);
            // An unterminated tag ends the walk; otherwise the search resumes after the tag's '>'.
            end = i < text.size() ? i + 1 : std::string_view::npos;
        }
        at = end == std::string_view::npos ? end : text.find('<', end);
    }
    return most;
}

void TGXMLImporter::SetConversion(Conversion mode, std::vector<std::uint8_t>* memoryTwin) {
    conversion_ = mode;
    memoryTwin_ = memoryTwin;
}

bool TGXMLImporter::Open(const char* name, const char* twinName) {
    // Drops any open document first, which also writes its twin if one was being recorded.
    Close();
    TGArchiveManager& archives = TGArchiveManager::Instance();
    TGStream* stream = archives.OpenStream(name, TGArchiveManager::MODE_READ);
    if (stream == nullptr) {
        return false;
    }
    const bool parsed = OpenStream(*stream, twinName);
    // The stream is closed whatever the parse gave, since OpenStream keeps only the parsed
    // document.
    archives.CloseStream(stream);
    return parsed;
}

bool TGXMLImporter::OpenStream(TGStream& stream, const char* twinName) {
    Close();
    std::string text;
    if (!ReadRest(stream, text)) {
        TGTRACE(TGASSETMANAGER, "TGXMLImporter: %s is too large\n", stream.GetName());
        return false;
    }
    // A file error short of the end is a read that failed (a damaged archive entry among them);
    // a plain file reports one for its last short read too, but is at its end then.
    if (stream.GetError() == TGStream::STATE_FILE_ERROR && !stream.IsAtEnd()) {
        TGTRACE(TGASSETMANAGER, "TGXMLImporter: %s could not be read\n", stream.GetName());
        return false;
    }
    // Runs on the raw text before parsing, so an element with too many attributes costs one linear
    // pass instead of the parser's quadratic attribute check.
    if (CountMostAttributes(text) > kMaxAttributesPerElement) {
        TGTRACE(TGASSETMANAGER, "TGXMLImporter: %s is refused: an element has more than %zu attributes\n",
                stream.GetName(), kMaxAttributesPerElement);
        return false;
    }
    {
        // Documents are made and parsed one at a time in the whole program.
        std::lock_guard<std::mutex> lock(TGArchiveManager::Instance().GetParseMutex());
        // Entities are processed and whitespace runs are collapsed. Parse is given the length, so
        // the text needs no terminator of its own.
        document_ = new tinyxml2::XMLDocument(true, tinyxml2::COLLAPSE_WHITESPACE);
        document_->Parse(text.data(), text.size());
    }
    // A document with no root element, such as empty text, is refused like a parse error. Close
    // deletes that document before the return.
    if (document_->Error() || document_->RootElement() == nullptr) {
        TGTRACE(TGASSETMANAGER, "TGXMLImporter: %s is not well-formed XML (%s, line %d)\n", stream.GetName(),
                document_->ErrorName(), document_->ErrorLineNum());
        Close();
        return false;
    }
    // The root becomes the first cursor, so the first EnterElement must name the root itself.
    stack_.push_back(document_->RootElement());

    // TO_MEMORY always converts, FROM_SWITCH converts only when the command-line switch is
    // present, and OFF never converts.
    const bool convert =
        conversion_ == Conversion::TO_MEMORY ||
        (conversion_ == Conversion::FROM_SWITCH && CommandArgumentList::HasSwitch("ImporterConvertXMLToBinary"));
    if (convert) {
        std::string twin;
        if (twinName != nullptr) {
            twin = twinName;
        } else if (!TGImporter::MakeTwinName(stream.GetName(), twin)) {
            twin.clear();
        }
        // A twin file needs a name but a memory twin does not, so a memory twin starts even when
        // no name could be made.
        if (!twin.empty() || conversion_ == Conversion::TO_MEMORY) {
            StartTwin(twin);
        }
    }
    return true;
}

void TGXMLImporter::Close() {
    // A twin abandoned by CountRead has converting_ false, so nothing is written for it here.
    if (converting_) {
        FinishTwin();
    }
    delete document_;
    document_ = nullptr;
    stack_.clear();
}

// --- The twin ------------------------------------------------------------------------------------

void TGXMLImporter::StartTwin(const std::string& twinName) {
    // The twin opens with a two-byte placeholder for the first run's count, which EndRun later
    // fills in.
    converting_ = true;
    twinPath_ = twinName;
    twin_.clear();
    pendingCount_ = 0;
    runCount_ = 0;
    AppendCount(twin_, 0);
}

void TGXMLImporter::Record(const void* bytes, std::size_t size) {
    if (!converting_) {
        return;
    }
    // Values are recorded as they lie in memory: the program runs on little-endian machines only.
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        twin_.push_back(first[i]);
    }
}

void TGXMLImporter::CountRead() {
    if (!converting_) {
        return;
    }
    // On overflow the whole twin is abandoned, not just the run. Later reads record nothing, Close
    // writes nothing, and a memory twin's vector is left as it was.
    if (++runCount_ > kMaxRun) {
        TGTRACE(TGASSETMANAGER, "TGXMLImporter: %s needs runs of more than %u reads; no twin is written\n",
                twinPath_.c_str(), kMaxRun);
        converting_ = false;
        twin_.clear();
    }
}

void TGXMLImporter::EndRun() {
    if (!converting_) {
        return;
    }
    // Fills the placeholder at pendingCount_ with the run's count, low byte first, then appends a
    // new placeholder. Example: two reads followed by a missing element give 02 00, the two
    // values, then 00 00.
    twin_[pendingCount_] = static_cast<std::uint8_t>(runCount_ & 0xFF);
    twin_[pendingCount_ + 1] = static_cast<std::uint8_t>(runCount_ >> 8);
    pendingCount_ = twin_.size();
    runCount_ = 0;
    AppendCount(twin_, 0);
}

void TGXMLImporter::FinishTwin() {
    // Closing ends the last run the way a failed lookup does, so every finished twin ends with a
    // zero count.
    EndRun();
    converting_ = false;
    if (conversion_ == Conversion::TO_MEMORY) {
        if (memoryTwin_ != nullptr) {
            *memoryTwin_ = twin_;
        }
        return;
    }
    const std::string& base = TGArchiveManager::Instance().GetBaseFolder();
    // Short-circuits: the file is replaced only when its folders can be made and its path resolves
    // inside the base folder. Any failure leaves a trace and no file.
    if (!TGInstallFolder::MakeParentFolders(twinPath_, base) || !TGDataName::ResolvesInside(twinPath_, base) ||
        !TGInstallFolder::ReplaceFile(twinPath_.c_str(), twin_)) {
        TGTRACE(TGASSETMANAGER, "TGXMLImporter: the twin %s cannot be written\n", twinPath_.c_str());
    }
    twin_.clear();
}

// --- Reading -------------------------------------------------------------------------------------

tinyxml2::XMLElement* TGXMLImporter::FindAtCursor(const char* name) const {
    // A null cursor means the walk has passed the last child of the current element.
    if (name == nullptr || stack_.empty() || stack_.back() == nullptr) {
        return nullptr;
    }
    tinyxml2::XMLNode* cursor = stack_.back();
    tinyxml2::XMLElement* element = cursor->ToElement();
    if (element != nullptr && std::strcmp(element->Name(), name) == 0) {
        return element;
    }
    // Searches later siblings by name. Once the match is consumed, any elements between the cursor
    // and the match are passed over.
    return cursor->NextSiblingElement(name);
}

bool TGXMLImporter::EnterElement(const char* name) {
    tinyxml2::XMLElement* element = FindAtCursor(name);
    if (element == nullptr) {
        EndRun();
        return false;
    }
    // The entered element takes the cursor's place on its level, and its first child, possibly
    // null, becomes the new cursor.
    stack_.back() = element;
    stack_.push_back(element->FirstChild());
    // Entering counts as a read in the run but records no bytes.
    CountRead();
    return true;
}

bool TGXMLImporter::LeaveElement() {
    // The bottom entry is the root's level, and popping it would leave no cursor.
    if (stack_.size() < 2) {
        return false;
    }
    stack_.pop_back();
    tinyxml2::XMLNode* element = stack_.back();
    // Continues on the parent's level with the node after the element just left.
    stack_.back() = element->NextSibling();
    return true;
}

bool TGXMLImporter::LookUpValue(const char* name, const char*& text) {
    tinyxml2::XMLElement* element = FindAtCursor(name);
    if (element == nullptr) {
        EndRun();
        return false;
    }
    text = TextOf(element);
    stack_.back() = element->NextSibling();
    return true;
}

bool TGXMLImporter::LookUpText(const char* name, const char*& text) {
    if (!LookUpValue(name, text)) {
        return false;
    }
    // A numeric read of an element without text fails and ends the run, although the cursor has
    // already moved past the element.
    if (text == nullptr) {
        EndRun();
        return false;
    }
    return true;
}

bool TGXMLImporter::ReadEnum(const char* name, std::int32_t& value, const TGEnumEntry* table) {
    const char* text = nullptr;
    if (!LookUpText(name, text)) {
        return false;
    }
    // The table ends at an entry with null text. An unmatched text ends the run and leaves `value`
    // unchanged.
    for (const TGEnumEntry* entry = table; entry != nullptr && entry->text != nullptr; ++entry) {
        if (std::strcmp(entry->text, text) == 0) {
            value = entry->value;
            Record(&value, sizeof value);
            CountRead();
            return true;
        }
    }
    EndRun();
    return false;
}

bool TGXMLImporter::ReadBool(const char* name, bool& value) {
    const char* text = nullptr;
    if (!LookUpText(name, text)) {
        return false;
    }
    // Anything other than the exact words goes through ParseInt, so "2" is true and "yes" or
    // "True" is false.
    if (std::strcmp(text, "true") == 0) {
        value = true;
    } else if (std::strcmp(text, "false") == 0) {
        value = false;
    } else {
        value = ParseInt(text) != 0;
    }
    const std::uint8_t byte = value ? 1 : 0;
    Record(&byte, 1);
    CountRead();
    return true;
}

bool TGXMLImporter::ReadShort(const char* name, std::uint16_t& value) {
    const char* text = nullptr;
    if (!LookUpText(name, text)) {
        return false;
    }
    // Cuts the clamped int to 16 bits: "70000" gives 4464 and "-1" gives 65535.
    value = static_cast<std::uint16_t>(ParseInt(text));
    Record(&value, sizeof value);
    CountRead();
    return true;
}

bool TGXMLImporter::ReadInt(const char* name, std::int32_t& value) {
    const char* text = nullptr;
    if (!LookUpText(name, text)) {
        return false;
    }
    value = ParseInt(text);
    Record(&value, sizeof value);
    CountRead();
    return true;
}

bool TGXMLImporter::ReadUInt(const char* name, std::uint32_t& value) {
    const char* text = nullptr;
    if (!LookUpText(name, text)) {
        return false;
    }
    // The value is clamped as a signed int first: "-1" gives 0xFFFFFFFF, while "4000000000" gives
    // 2147483647.
    value = static_cast<std::uint32_t>(ParseInt(text));
    Record(&value, sizeof value);
    CountRead();
    return true;
}

bool TGXMLImporter::ReadFloat(const char* name, float& value) {
    const char* text = nullptr;
    if (!LookUpText(name, text)) {
        return false;
    }
    value = ParseFloat(text);
    Record(&value, sizeof value);
    CountRead();
    return true;
}

bool TGXMLImporter::ReadString(const char* name, const char*& value) {
    const char* text = nullptr;
    if (!LookUpValue(name, text)) {
        return false;
    }
    value = text;
    if (converting_) {
        // The twin holds a 32-bit length that counts the terminator, then the bytes. "abc" records
        // 4 followed by a, b, c, \0; an element without text records only 0.
        const std::size_t length = text != nullptr ? std::strlen(text) : 0;
        // Texts longer than a signed 32-bit length cannot occur: documents are far smaller.
        const std::int32_t recorded = text != nullptr ? static_cast<std::int32_t>(length + 1) : 0;
        Record(&recorded, sizeof recorded);
        if (text != nullptr) {
            Record(text, length + 1);
        }
    }
    CountRead();
    return true;
}

bool TGXMLImporter::ReadStringAttribute(const char* name, const char*& value) {
    // The element second from the top of the stack is the one last entered. The attribute is read
    // from that element, and the cursor does not move.
    tinyxml2::XMLElement* element =
        stack_.size() >= 2 && stack_[stack_.size() - 2] != nullptr ? stack_[stack_.size() - 2]->ToElement() : nullptr;
    const char* text = element != nullptr && name != nullptr ? element->Attribute(name) : nullptr;
    if (text == nullptr) {
        EndRun();
        return false;
    }
    value = text;
    if (converting_) {
        const std::size_t length = std::strlen(text);
        const std::int32_t recorded = static_cast<std::int32_t>(length + 1);
        Record(&recorded, sizeof recorded);
        Record(text, length + 1);
    }
    CountRead();
    return true;
}

bool TGXMLImporter::ReadStringCopy(const char* name, char*& value) {
    const char* text = nullptr;
    if (!ReadString(name, text)) {
        return false;
    }
    // The old buffer in `value` is freed first, so `value` must hold null or a TGFree-able string
    // on entry. An element without text leaves it null.
    TGFree(value);
    value = text != nullptr ? StringDuplicate(text) : nullptr;
    return true;
}
