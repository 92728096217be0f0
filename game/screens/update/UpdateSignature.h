#pragma once
// UpdateSignature: the signature on an update's checksum list, an ECDSA P-256 signature over the
// list's SignedDigest(), checked against the public key pinned in the settings ("UpdatePublicKey",
// hex of the network library's public key blob).

#include <string>
#include <string_view>

#include "net/AsymmetricKey.h"

class UpdateList;

class UpdateSignature {
public:
    // True when `list` carries a signature made by the private half of the key in `publicKeyHex`.
    // False with a reason for a key that is not a valid public key, a missing or malformed
    // signature, or one that does not match.
    static bool Verify(const UpdateList& list, std::string_view publicKeyHex, std::string* error);
    // Signs the list's entries with `key` (which has its private part) and stores the signature
    // in the list. False when the key cannot sign. Main thread only (draws random numbers).
    static bool Sign(UpdateList& list, const HNet::AsymmetricKey& key);
    // True when the hex is a valid public key blob.
    static bool IsValidPublicKey(std::string_view publicKeyHex);
};
