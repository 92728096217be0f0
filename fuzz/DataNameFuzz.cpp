// Data names over arbitrary text: a name that is accepted never leads out of the folder it is
// placed in, is already in its normal form, and reads back as itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/platform/TGDataName.h"
#include "fuzz/support/FuzzTarget.h"

namespace data_name_fuzz {

HALVORN_FUZZ_TARGET(DataNameFuzz)(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TGDataName name(text);
    if (!name.IsValid()) {
        if (!name.GetText().empty()) {
            std::abort();
        }
        return 0;
    }
    const std::string& normal = name.GetText();
    if (normal.empty() || !TGDataName::IsSafe(normal) || TGDataName::HasParentElement(normal) ||
        normal.find_first_of("\\:") != std::string::npos || normal.find("//") != std::string::npos ||
        normal.front() == '/' || normal.back() == '/' || TGDataName::Normalize(normal) != normal) {
        std::abort();
    }
    for (const char c : normal) {
        if (c >= 'A' && c <= 'Z') {
            std::abort();
        }
    }
    if (TGDataName(normal).GetText() != normal) {
        std::abort();
    }
    return 0;
}

}  // namespace data_name_fuzz
