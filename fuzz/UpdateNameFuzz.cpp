// Every name the update accepts stays below the folder it is joined to, no deeper than the updater
// installs.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "framework/platform/TGUpdateHandOver.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/screens/update/UpdateNames.h"

namespace update_name_fuzz {

HALVORN_FUZZ_TARGET(UpdateNameFuzz)(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    if (!IsSafeUpdateName(name)) {
        return 0;
    }
    const std::filesystem::path joined = (std::filesystem::path("/staging") / std::string(name)).lexically_normal();
    const std::string text = joined.generic_string();
    if (text.rfind("/staging/", 0) != 0 || text.size() <= 9 || name.find('\\') != std::string_view::npos) {
        __builtin_trap();
    }
    if (UpdateNameDepth(name) > static_cast<std::size_t>(kMaxUpdateDepth)) {
        __builtin_trap();  // the updater would refuse the whole tree
    }
    return 0;
}

}  // namespace update_name_fuzz
