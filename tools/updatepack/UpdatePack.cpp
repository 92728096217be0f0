/*
 * Implements the updatepack commands: making a signing key, printing its public settings line, and
 * packing a folder into a signed server tree. RunUpdatePack picks the command from the argument
 * count and the command word. Packing first lists and checks every file name. It then compresses
 * each file to "<name>.udz" and adds its checksum and SHA-256 to an UpdateList. That list is
 * signed, compressed and written last as the list file. Packing failures come back as a reason
 * string set through Fail, which the caller prints.
 */
#include "tools/updatepack/UpdatePack.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

#include "game/screens/update/ClientUpdate.h"
#include "game/screens/update/UdzFile.h"
#include "game/screens/update/UpdateList.h"
#include "game/screens/update/UpdateNames.h"
#include "game/screens/update/UpdateSignature.h"
#include "net/NetInterface.h"
#include "platform/MessageDigest.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kUpdateKeySize = 32;  // a 256-bit curve (P-256)

// Always returns false, so a caller can set the reason and fail in one return. A null `error`
// drops the reason.
bool Fail(std::string* error, std::string reason) {
    if (error != nullptr) {
        *error = std::move(reason);
    }
    return false;
}

bool ReadFile(const fs::path& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    // Reaching the end of the file is not a failure; only bad() is taken as a read error.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const fs::path& path, const void* data, std::size_t size) {
    std::error_code ec;
    // Parent folders are made first, so a name such as "data/x.bin" lands in a matching subfolder
    // of the server tree.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing before the state check makes a failure while flushing count as a failed write.
    out.close();
    return static_cast<bool>(out);
}

int Usage(std::ostream& err) {
    err << "usage: updatepack key <key file>\n"
           "       updatepack public <key file>\n"
           "       updatepack pack <key file> <folder> <server tree>\n";
    return 2;
}

int MakeKey(const char* path, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    // exists() follows links, so is_symlink() also catches a link whose target is missing.
    if (fs::exists(path, ec) || fs::is_symlink(path, ec)) {
        err << "updatepack: " << path << " exists; it is not overwritten\n";
        return 1;
    }
    const HNet::RefPtr<HNet::AsymmetricKey> key = new HNet::AsymmetricKey(kUpdateKeySize);
    if (!key->isValid() || !key->hasPrivateKey()) {
        err << "updatepack: the key could not be made\n";
        return 1;
    }
    // "x": the file must not exist yet, so a file made meanwhile is never written over.
    std::FILE* file = std::fopen(path, "wbx");
    if (file == nullptr) {
        err << "updatepack: cannot make " << path << "\n";
        return 1;
    }
    // Owner-only permissions are set before any key bytes are written.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    const auto blob = key->getPrivateKey().bytes();
    // A failure to set the permissions counts as a failed write, so the key never stays in a file
    // others may read.
    const bool written = !ec && std::fwrite(blob.data(), 1, blob.size(), file) == blob.size();
    if (std::fclose(file) != 0 || !written) {
        err << "updatepack: cannot write " << path << "\n";
        // A partial file is removed, because its existence alone would make every later "key" run
        // refuse the path.
        fs::remove(path, ec);
        return 1;
    }
    // The settings line is printed only after the key file is written and closed.
    out << UpdateKeySetting(*key) << "\n";
    return 0;
}

HNet::RefPtr<HNet::AsymmetricKey> LoadKey(const char* path, std::ostream& err) {
    std::string error;
    HNet::RefPtr<HNet::AsymmetricKey> key = HNet::NetInterface::readPrivateKeyFile(path, &error);
    if (!key) {
        err << "updatepack: " << path << ": " << error << "\n";
    }
    return key;
}

}  // namespace

std::string UpdateKeySetting(const HNet::AsymmetricKey& key) {
    return "UpdatePublicKey=" + ToHex(key.getPublicKey().bytes());
}

bool PackUpdateTree(const HNet::AsymmetricKey& key, const fs::path& folder, const fs::path& serverTree,
                    std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        return Fail(error, folder.string() + " is not a folder");
    }
    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Entries that are links are skipped, and the iterator does not descend into linked
        // folders by default.
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
            // generic_string() gives '/' separators on every platform, so names and their order
            // match wherever the tool runs.
            names.push_back(fs::relative(it->path(), folder, ec).generic_string());
        }
    }
    if (ec) {
        return Fail(error, folder.string() + " cannot be listed: " + ec.message());
    }
    // Plain byte order, so "B.txt" sorts before "a.txt", and the list is the same whatever order
    // the folder was listed in.
    std::sort(names.begin(), names.end());
    // Every name is judged before anything is written: a tree the client or the updater would
    // refuse leaves no server tree behind.
    for (const std::string& name : names) {
        if (IsTooDeepUpdateName(name)) {
            return Fail(error, TooDeepUpdateNameReason(name) + "; nothing is packed");
        }
        // The staging list name is refused, so a carried file cannot be mistaken for the update
        // list.
        if (!IsSafeUpdateName(name) || name == UpdateStaging::kListName) {
            return Fail(error, "\"" + name + "\" is not a name an update may carry");
        }
    }
    UpdateList list;
    // Reused for each file; ReadFile replaces its bytes each time.
    std::vector<std::uint8_t> content;
    for (const std::string& name : names) {
        if (!ReadFile(folder / name, content)) {
            return Fail(error, name + " cannot be read");
        }
        const std::vector<std::uint8_t> packed = UdzFile::Pack(content);
        // Pack reports failure with an empty result.
        if (packed.empty()) {
            return Fail(error, name + " cannot be packed (empty or too large)");
        }
        // Files are written as they are packed, so a later failure leaves the earlier .udz files
        // in the server tree.
        if (!WriteFile(serverTree / (name + ".udz"), packed.data(), packed.size())) {
            return Fail(error, name + ".udz cannot be written");
        }
        char checksum[16];
        // Eight zero-padded uppercase hex digits: a checksum of 0x1A2B becomes "00001A2B". The
        // 16-byte buffer leaves room for the terminator.
        std::snprintf(checksum, sizeof checksum, "%08X", static_cast<unsigned>(UdzFile::Checksum(content)));
        list.Add(UpdateEntry{name, checksum, ToHex(platform::MessageDigest::Sha256(content))});
    }
    // Signing comes after the last Add, so the signature covers every entry.
    if (!UpdateSignature::Sign(list, key)) {
        return Fail(error, "the key cannot sign");
    }
    const std::string xml = list.ToXml();
    const std::vector<std::uint8_t> packed =
        UdzFile::Pack({reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()});
    // The list is written last, after every file it names is already in the server tree.
    if (!WriteFile(serverTree / ClientUpdate::kListFile, packed.data(), packed.size())) {
        return Fail(error, std::string(ClientUpdate::kListFile) + " cannot be written");
    }
    return true;
}

// argc counts the program name, so "pack" needs 5 and the other commands need 3. Anything else
// prints usage and returns 2.
int RunUpdatePack(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    if (argc == 3 && std::strcmp(argv[1], "key") == 0) {
        return MakeKey(argv[2], out, err);
    }
    if (argc == 3 && std::strcmp(argv[1], "public") == 0) {
        const HNet::RefPtr<HNet::AsymmetricKey> key = LoadKey(argv[2], err);
        if (!key) {
            return 1;
        }
        out << UpdateKeySetting(*key) << "\n";
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "pack") == 0) {
        const HNet::RefPtr<HNet::AsymmetricKey> key = LoadKey(argv[2], err);
        if (!key) {
            return 1;
        }
        std::string error;
        if (!PackUpdateTree(*key, argv[3], argv[4], &error)) {
            err << "updatepack: " << error << "\n";
            return 1;
        }
        return 0;
    }
    return Usage(err);
}
