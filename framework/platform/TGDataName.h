#pragma once
// TGDataName: the name of a data file below the installation folder, in its one normal form, and
// the rules that keep every path built from data inside that folder.
//
// The normal form turns backslashes into '/' and lowers ASCII letters; only the data name is
// normalised, never the base directory in front of it. A name that could lead out of the folder
// (a ".." element, a leading separator, a drive letter or any ':') is refused, and a name is
// resolved case-insensitively per element through the platform's one lookup, then judged again
// with every link resolved.

#include <optional>
#include <string>
#include <string_view>

class TGDataName {
public:
    // Normalises `name`; "." and empty elements are dropped. Check IsValid before use.
    explicit TGDataName(std::string_view name);

    // False for a name that is empty (after dropping "." elements), absolute, has a drive letter
    // or a ':', has a ".." element, or holds a zero byte.
    bool IsValid() const { return valid_; }
    // The normalised name ("data/maps/level1.xml"); empty when the name is not valid.
    const std::string& GetText() const { return text_; }

    // The path of this name below `base` (a folder, with or without a trailing '/', kept as it is
    // spelt), each element matched ignoring case as the platform lookup does. Elements that do not
    // exist yet stay in their normal form, so a path for a new file comes back too. Nothing when
    // the name is not valid, or when the path, with every link on the way resolved, lies outside
    // `base`.
    std::optional<std::string> ResolveDataPath(std::string_view base) const;
    // As above, below the platform's base directory.
    std::optional<std::string> ResolveDataPath() const;

    // --- The rules on their own, for names that arrive as whole paths ---
    // `name` with backslashes turned into '/' and ASCII letters lowered, except for a leading
    // `base`, which keeps its own spelling (an empty base normalises the whole name). Elements
    // are kept as they are.
    static std::string Normalize(std::string_view name, std::string_view base = {});
    // In place, the whole text: backslashes become '/', ASCII letters lower case. Null: nothing.
    static void NormalizeInPlace(char* text);
    // True when a ".." element appears, either separator counting.
    static bool HasParentElement(std::string_view name);
    // True for a leading separator or a drive letter ("c:").
    static bool IsAbsolute(std::string_view name);
    // True for a name usable as a data name: not empty, not absolute, no ':' and no ".." element.
    static bool IsSafe(std::string_view name);
    // True when `name` stays inside the folder `base`: not empty, no ".." element, and either
    // relative (then taken below the working directory, which is the base) or starting with
    // `base` itself. Says nothing about links.
    static bool IsConfined(std::string_view name, std::string_view base);
    // True when the file or folder at `path`, with every link on the way resolved, lies inside the
    // real folder `base` (the working directory for an empty base). A path that does not exist
    // yet is judged by its existing part.
    static bool ResolvesInside(std::string_view path, std::string_view base);

private:
    std::string text_;
    bool valid_ = false;
};
