/*
 * Turns data names into their normal form and keeps paths inside the installation folder in two
 * stages. The first stage checks the text alone: separators, ".." elements, drive letters and ':'.
 * The second, after the platform's case-insensitive lookup, compares std::filesystem canonical
 * paths with links resolved. The constructor refuses unsafe names before normalising, and
 * ResolveDataPath refuses any lookup result whose real path leaves the base.
 */
#include "framework/platform/TGDataName.h"

#include <filesystem>
#include <system_error>

#include "framework/platform/TGPlatform.h"
#include "platform/AsciiCase.h"
#include "platform/Directory.h"

namespace fs = std::filesystem;

namespace {

// A backslash becomes '/' and everything else goes through ASCII lowering, so 'A' gives 'a'.
char NormalChar(char c) { return c == '\\' ? '/' : platform::ToLowerAscii(c); }

// Calls `visit` with each element of `name`, either separator counting, empty ones included, until
// it returns false. Returns false when `visit` did.
template <typename Visit>
bool ForEachElement(std::string_view name, Visit visit) {
    std::size_t start = 0;
    // The test is <=, not <, so a trailing separator still yields a final empty element. "a/b/"
    // visits "a", "b" and "", and an empty name visits one empty element.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        if (!visit(name.substr(start, end - start))) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// True when `inner` (canonical) lies in `outer` (canonical) or is it.
bool IsWithin(const fs::path& inner, const fs::path& outer) {
    // Each non-empty element of outer must match the next element of inner; any extra inner
    // elements lie below it. Outer /srv/game with inner /srv/game/data/x gives true. Inner
    // /srv/gamedata gives false, because "gamedata" differs from "game".
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o) {
        if (o->empty()) {
            continue;  // the empty element after a trailing separator
        }
        if (i == inner.end() || *i != *o) {
            return false;
        }
        ++i;
    }
    return true;
}

}  // namespace

TGDataName::TGDataName(std::string_view name) {
    // The joined path later reaches the lookup as a C string, which would end at an embedded zero
    // byte.
    if (!IsSafe(name) || name.find('\0') != std::string_view::npos) {
        return;
    }
    std::string text;
    // Worked example: "Data\\.\\Maps//Level1.XML" visits "Data", ".", "Maps", "" and "Level1.XML",
    // and produces "data/maps/level1.xml".
    ForEachElement(name, [&](std::string_view element) {
        if (!element.empty() && element != ".") {
            if (!text.empty()) {
                text += '/';
            }
            for (const char c : element) {
                text += NormalChar(c);
            }
        }
        return true;
    });
    // A name of only "." and empty elements, such as "./.", leaves no text and is invalid.
    valid_ = !text.empty();
    if (valid_) {
        text_ = std::move(text);
    }
}

std::optional<std::string> TGDataName::ResolveDataPath(std::string_view base) const {
    if (!valid_) {
        return std::nullopt;
    }
    std::string joined(base);
    // An empty base stays empty, so the name resolves against the working directory, which is
    // where ResolvesInside also takes an empty base.
    if (!joined.empty() && joined.back() != '/' && joined.back() != '\\') {
        joined += '/';
    }
    joined += text_;
    std::string found = platform::FindPathIgnoringCase(joined.c_str());
    // The text of the name has no "..", yet a link inside the folder can still point outside it,
    // so the found path is judged with links resolved.
    if (!ResolvesInside(found, base)) {
        return std::nullopt;
    }
    return found;
}

std::optional<std::string> TGDataName::ResolveDataPath() const {
    return ResolveDataPath(TGPlatform::Instance().GetBaseDirectory());
}

std::string TGDataName::Normalize(std::string_view name, std::string_view base) {
    std::string result(name);
    // The base keeps its spelling only when the name starts with it byte for byte. With base
    // "/Games/TG/", the name "/Games/TG/Data\\X.dat" becomes "/Games/TG/data/x.dat".
    const std::size_t from = !base.empty() && name.starts_with(base) ? base.size() : 0;
    for (std::size_t i = from; i < result.size(); ++i) {
        result[i] = NormalChar(result[i]);
    }
    return result;
}

void TGDataName::NormalizeInPlace(char* text) {
    if (text == nullptr) {
        return;
    }
    for (char* c = text; *c != '\0'; ++c) {
        *c = NormalChar(*c);
    }
}

bool TGDataName::HasParentElement(std::string_view name) {
    // The walk stops only at a ".." element. So "a\\..\\b" gives true, while "a/..b" gives false.
    return !ForEachElement(name, [](std::string_view element) { return element != ".."; });
}

bool TGDataName::IsAbsolute(std::string_view name) {
    // A drive letter counts as absolute too: such a name came from another system and has no
    // place below the installation folder.
    return !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':'));
}

bool TGDataName::IsSafe(std::string_view name) {
    // Any ':' is refused, not only a drive letter in second place, so "data/c:x" fails.
    return !name.empty() && !IsAbsolute(name) && name.find(':') == std::string_view::npos && !HasParentElement(name);
}

bool TGDataName::IsConfined(std::string_view name, std::string_view base) {
    if (name.empty() || HasParentElement(name)) {
        return false;
    }
    if (!IsAbsolute(name)) {
        return true;
    }
    // The name must end at the base or continue with '/'. With base "/srv/game", the name
    // "/srv/game/x" passes, but "/srv/gamedata" fails because its tenth character is 'd'.
    return !base.empty() && IsAbsolute(base) && name.starts_with(base) &&
           (base.back() == '/' || name.size() == base.size() || name[base.size()] == '/');
}

bool TGDataName::ResolvesInside(std::string_view path, std::string_view base) {
    std::error_code ec;
    // weakly_canonical resolves links in the part that exists and treats the rest by its text. Any
    // error counts as outside.
    const fs::path realBase = fs::weakly_canonical(fs::path(base.empty() ? std::string_view(".") : base), ec);
    if (ec) {
        return false;
    }
    const fs::path realPath = fs::weakly_canonical(fs::path(path), ec);
    if (ec) {
        return false;
    }
    return IsWithin(realPath, realBase);
}
