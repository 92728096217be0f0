// netkey: makes the game server's key file and prints the public key for the clients' settings.
//
//   netkey <key file>            makes a new key (an existing file is never overwritten), writes
//                                its private blob to the file (readable by the owner only) and
//                                prints the settings line
//   netkey --public <key file>   prints the settings line of an existing key file
//
// The settings line is "ServerPublicKey=<hex of the public key blob>"; a client connects only to
// the server holding the private half of the key pinned there.

#include "tools/netkey/NetKey.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "net/AsymmetricKey.h"
#include "net/NetInterface.h"

namespace {

constexpr std::uint32_t kServerKeySize = 32;  // a 256-bit curve

}  // namespace

std::string ServerKeySetting(const HNet::AsymmetricKey& key) {
    std::string hex;
    for (const std::uint8_t b : key.getPublicKey().bytes()) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", b);
        hex += digits;
    }
    return "ServerPublicKey=" + hex;
}

namespace {

int Usage(std::ostream& err) {
    err << "usage: netkey <key file>\n       netkey --public <key file>\n";
    return 2;
}

int MakeKey(const char* path, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec) || std::filesystem::is_symlink(path, ec)) {
        err << "netkey: " << path << " exists; it is not overwritten\n";
        return 1;
    }
    HNet::RefPtr<HNet::AsymmetricKey> key = new HNet::AsymmetricKey(kServerKeySize);
    if (!key->isValid() || !key->hasPrivateKey()) {
        err << "netkey: the key could not be made\n";
        return 1;
    }
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file) {
            err << "netkey: cannot write " << path << "\n";
            return 1;
        }
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace, ec);
        const auto blob = key->getPrivateKey().bytes();
        file.write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
        if (!file.flush()) {
            err << "netkey: cannot write " << path << "\n";
            return 1;
        }
    }
    // Read back the way the server will, so a file that would not load is never handed out.
    std::string error;
    const HNet::RefPtr<HNet::AsymmetricKey> loaded = HNet::NetInterface::readPrivateKeyFile(path, &error);
    if (!loaded) {
        err << "netkey: " << path << " does not load again: " << error << "\n";
        return 1;
    }
    out << ServerKeySetting(*loaded) << "\n";
    return 0;
}

int PrintPublic(const char* path, std::ostream& out, std::ostream& err) {
    std::string error;
    const HNet::RefPtr<HNet::AsymmetricKey> loaded = HNet::NetInterface::readPrivateKeyFile(path, &error);
    if (!loaded) {
        err << "netkey: " << path << ": " << error << "\n";
        return 1;
    }
    out << ServerKeySetting(*loaded) << "\n";
    return 0;
}

}  // namespace

int RunNetKey(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    if (argc == 2 && argv[1][0] != '-') {
        return MakeKey(argv[1], out, err);
    }
    if (argc == 3 && std::strcmp(argv[1], "--public") == 0) {
        return PrintPublic(argv[2], out, err);
    }
    return Usage(err);
}
