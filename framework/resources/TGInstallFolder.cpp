#include "framework/resources/TGInstallFolder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "framework/files/TGFile.h"
#include "platform/Directory.h"

namespace fs = std::filesystem;

namespace {

char NormalizeChar(char c)
{
    if (c == '\\') {
        return '/';
    }
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool HasParentElement(std::string_view name)
{
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        if (name.substr(start, end - start) == "..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool IsAbsolute(std::string_view name)
{
    // A drive letter counts as absolute too: such a name came from another system and has no
    // place below the installation folder.
    return !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':'));
}

bool IsInside(const fs::path& inner, const fs::path& outer)
{
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty()) {
            continue;  // the empty element after a trailing separator
        }
        if (i == inner.end() || *i != *o) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string TGInstallFolder::NormalizeDataName(std::string_view name, std::string_view base)
{
    std::string result(name);
    std::size_t from = 0;
    if (!base.empty() && name.starts_with(base)) {
        from = base.size();
    }
    for (std::size_t i = from; i < result.size(); ++i) {
        result[i] = NormalizeChar(result[i]);
    }
    return result;
}

bool TGInstallFolder::IsConfined(std::string_view name, std::string_view base)
{
    if (name.empty() || HasParentElement(name)) {
        return false;
    }
    if (!IsAbsolute(name)) {
        return true;
    }
    return !base.empty() && IsAbsolute(base) && name.starts_with(base) &&
           (base.back() == '/' || name.size() == base.size() || name[base.size()] == '/');
}

bool TGInstallFolder::IsSafeEntryName(std::string_view name)
{
    return !name.empty() && !IsAbsolute(name) && !HasParentElement(name);
}

bool TGInstallFolder::ResolvesInside(std::string_view path, std::string_view base)
{
    std::error_code ec;
    const fs::path realBase = fs::weakly_canonical(fs::path(base.empty() ? std::string_view(".") : base), ec);
    if (ec) {
        return false;
    }
    const fs::path realPath = fs::weakly_canonical(fs::path(path), ec);
    if (ec) {
        return false;
    }
    return IsInside(realPath, realBase);
}

bool TGInstallFolder::MakeParentFolders(std::string_view path, std::string_view base)
{
    if (!IsConfined(path, base)) {
        return false;
    }
    const fs::path parent = fs::path(path).parent_path();
    if (parent.empty()) {
        return true;
    }
    std::error_code ec;
    if (fs::is_directory(parent, ec)) {
        return ResolvesInside(parent.string(), base);
    }
    // Folders are made one element at a time so that a link met on the way is judged before
    // anything is created behind it.
    fs::path built;
    for (const fs::path& element : parent) {
        built /= element;
        if (fs::is_directory(built, ec)) {
            continue;
        }
        const std::string matched = platform::FindPathIgnoringCase(built.string().c_str());
        if (fs::is_directory(fs::path(matched), ec)) {
            built = matched;
            continue;
        }
        if (!ResolvesInside(built.string(), base) || !fs::create_directory(built, ec)) {
            return false;
        }
    }
    return ResolvesInside(built.string(), base);
}

bool TGInstallFolder::ReplaceFile(const char* path, std::span<const std::uint8_t> bytes)
{
    if (path == nullptr || *path == '\0') {
        return false;
    }
    // An existing file spelt in other letter case is the one replaced, not a new neighbour.
    const std::string target = platform::FindPathIgnoringCase(path);
    const std::string temporary = target + ".tmp";
    bool written = false;
    {
        TGFile file;
        if (file.Open(temporary.c_str(), TGFile::MODE_WRITE, 0)) {
            std::size_t done = 0;
            written = true;
            while (written && done < bytes.size()) {
                const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 1u << 20);
                const auto count = static_cast<std::int32_t>(chunk);
                written = file.Write(bytes.data() + done, count) == count;
                done += chunk;
            }
            written = written && file.Flush();
            written = file.Close() && written;
        }
    }
    std::error_code ec;
    if (written) {
        fs::rename(fs::path(temporary), fs::path(target), ec);
        if (!ec) {
            return true;
        }
    }
    fs::remove(fs::path(temporary), ec);
    return false;
}
