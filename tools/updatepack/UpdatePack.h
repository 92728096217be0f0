#pragma once
// updatepack: the update server's side of the self-update.
//
//   updatepack key <key file>                        makes the signing key (an existing file is
//                                                    never overwritten; the file is readable by
//                                                    the owner only) and prints the settings line
//   updatepack public <key file>                     prints the settings line of a key file
//   updatepack pack <key file> <folder> <server tree>
//                                                    packs every file below <folder> as
//                                                    <server tree>/<name>.udz and writes the
//                                                    signed list <server tree>/updatechecksum.xml.udz
//
// The settings line is "UpdatePublicKey=<hex of the public key blob>"; a client checks the list's
// signature against the key pinned there.

#include <filesystem>
#include <iosfwd>
#include <string>

#include "net/AsymmetricKey.h"

// The settings line of a key.
std::string UpdateKeySetting(const HNet::AsymmetricKey& key);

// Packs `folder` into `serverTree` (made when missing) signed with `key`: files in byte order of
// their '/'-separated names below `folder` (links are skipped), each as "<name>.udz", then the list.
// False with a reason when a name is not one an update may carry (nothing is written then; a name
// deeper than kMaxUpdateDepth folders included), a file cannot be read or packed, or anything
// cannot be written.
bool PackUpdateTree(const HNet::AsymmetricKey& key, const std::filesystem::path& folder,
                    const std::filesystem::path& serverTree, std::string* error);

int RunUpdatePack(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
