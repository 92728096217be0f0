// Reads any bytes as the update server's checksum list, both as a ".udz" file and as the inflated
// document, and checks its signature against a pinned key.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/FuzzTarget.h"
#include "game/screens/update/UdzFile.h"
#include "game/screens/update/UpdateList.h"
#include "game/screens/update/UpdateNames.h"
#include "game/screens/update/UpdateSignature.h"
#include "net/AsymmetricKey.h"

namespace update_list_fuzz {

namespace {

std::string gPinned;

void ReadList(const std::vector<std::uint8_t>& text) {
    UpdateList list;
    std::string error;
    if (!list.Parse(text, &error)) {
        return;
    }
    UpdateSignature::Verify(list, gPinned, &error);
    for (const UpdateEntry& entry : list.Entries()) {
        IsSafeUpdateName(entry.file);
    }
    UpdateList again;
    const std::string xml = list.ToXml();
    if (!again.Parse({reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()}, &error) ||
        again.Entries().size() != list.Entries().size()) {
        __builtin_trap();
    }
}

}  // namespace

HALVORN_FUZZ_INITIALIZE(UpdateListFuzz)(int*, char***) {
    const HNet::RefPtr<HNet::AsymmetricKey> key = new HNet::AsymmetricKey(32);
    gPinned = ToHex(key->getPublicKey().bytes());
    return 0;
}

HALVORN_FUZZ_TARGET(UpdateListFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 18) {
        return 0;
    }
    std::vector<std::uint8_t> text;
    if (UdzFile::Unpack({data, size}, 1 << 20, text) == UdzFile::Error::kNone) {
        ReadList(text);
    }
    ReadList({data, data + size});
    return 0;
}

}  // namespace update_list_fuzz
