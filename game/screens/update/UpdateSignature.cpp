/*
 * Signs an update list and checks its signature. Both Sign and Verify hash the list with
 * SignedDigest. Sign stores the hex signature in the list, while Verify decodes it and checks it
 * against a public key that PinnedKey rebuilds from hex.
 */
#include "game/screens/update/UpdateSignature.h"

#include <vector>

#include "game/screens/update/UpdateList.h"

namespace {

// The pinned key: valid, public, on a 256-bit curve.
HNet::RefPtr<HNet::AsymmetricKey> PinnedKey(std::string_view publicKeyHex) {
    std::vector<std::uint8_t> blob;
    if (!FromHex(publicKeyHex, blob) || blob.empty()) {
        return {};
    }
    HNet::RefPtr<HNet::AsymmetricKey> key = new HNet::AsymmetricKey(std::span<const std::uint8_t>(blob));
    if (!key->isValid() || key->hasPrivateKey() || key->getKeySize() != 32) {
        return {};
    }
    return key;
}

}  // namespace

bool UpdateSignature::Verify(const UpdateList& list, std::string_view publicKeyHex, std::string* error) {
    const auto fail = [error](const char* reason) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    };
    const HNet::RefPtr<HNet::AsymmetricKey> key = PinnedKey(publicKeyHex);
    // The key is checked first, so a bad pinned key is reported even for a list without a
    // signature.
    if (!key) {
        return fail("the pinned update key is not a valid public key");
    }
    std::vector<std::uint8_t> signature;
    // This is checked before FromHex, which accepts empty text as zero bytes.
    if (list.Signature().empty()) {
        return fail("the list carries no signature");
    }
    if (!FromHex(list.Signature(), signature)) {
        return fail("the list's signature is not hex");
    }
    const platform::MessageDigest::Sha256Digest digest = list.SignedDigest();
    // The digest is recomputed from the entries, so a change to any entry's fields or to their
    // order makes this fail.
    if (!key->verifyHash(digest, signature)) {
        return fail("the list's signature does not match the pinned key");
    }
    return true;
}

bool UpdateSignature::Sign(UpdateList& list, const HNet::AsymmetricKey& key) {
    const platform::MessageDigest::Sha256Digest digest = list.SignedDigest();
    const std::vector<std::uint8_t> signature = key.signHash(digest);
    // An empty result means the key could not sign; the list keeps its previous signature then.
    if (signature.empty()) {
        return false;
    }
    list.SetSignature(ToHex(signature));
    return true;
}

bool UpdateSignature::IsValidPublicKey(std::string_view publicKeyHex) {
    return static_cast<bool>(PinnedKey(publicKeyHex));
}
