// The checksum list: a document built by hand, the entries a reader keeps, the bytes the
// signature covers, and the signature against the pinned key.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/screens/update/UpdateList.h"
#include "game/screens/update/UpdateSignature.h"
#include "net/AsymmetricKey.h"
#include "platform/MessageDigest.h"

namespace update_list_test {

namespace {

// One byte per char, as Parse takes document bytes.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(UpdateList, ReadsEntriesInOrderAndSkipsIncompleteOnes) {
    // Four entries: only those with both File and Checksum are kept, in document order. A missing
    // SHA256 reads as empty, an unknown attribute is ignored, and Signature is read from the root.
    const std::string xml =
        "<?xml version=\"1.0\"?>\n"
        "<Files Signature=\"00ff\">\n"
        "  <Entry File=\"data/a.xml\" Checksum=\"12AB\" SHA256=\"abcd\"/>\n"
        "  <Entry File=\"lonely.txt\"/>\n"
        "  <Entry Checksum=\"1\"/>\n"
        "  <Entry File=\"b.bin\" Checksum=\"7\" Extra=\"skipped\"/>\n"
        "</Files>\n";
    UpdateList list;
    std::string error;
    ASSERT_TRUE(list.Parse(Bytes(xml), &error)) << error;
    ASSERT_EQ(list.Entries().size(), 2u);
    EXPECT_EQ(list.Entries()[0].file, "data/a.xml");
    EXPECT_EQ(list.Entries()[0].checksum, "12AB");
    EXPECT_EQ(list.Entries()[0].sha256, "abcd");
    EXPECT_EQ(list.Entries()[1].file, "b.bin");
    EXPECT_EQ(list.Entries()[1].sha256, "");
    EXPECT_EQ(list.Signature(), "00ff");
    ASSERT_NE(list.Find("b.bin"), nullptr);
    EXPECT_EQ(list.Find("lonely.txt"), nullptr);
}

TEST(UpdateList, RefusesWhatIsNotAList) {
    // Empty text, an unclosed root, text that is not XML, and a wrong root element with a
    // well-formed entry. Each must fail with a non-empty error and leave no entries.
    for (const char* text : {"", "<Files>", "not xml", "<Other><Entry File=\"a\" Checksum=\"1\"/></Other>"}) {
        SCOPED_TRACE(text);
        UpdateList list;
        std::string error;
        EXPECT_FALSE(list.Parse(Bytes(text), &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(list.Entries().empty());
    }
}

TEST(UpdateList, TheSignatureCoversEachEntryAsFileChecksumAndSha256) {
    UpdateList list;
    list.Add(UpdateEntry{"a", "1", "ff"});
    list.Add(UpdateEntry{"b/c", "22", "00"});
    // Each entry is covered as file, NUL, checksum, NUL, sha256, newline. Explicit lengths are
    // needed because the literals hold NULs: 2+2+3 = 7 and 4+3+3 = 10.
    const std::string covered = std::string(
                                    "a\0"
                                    "1\0"
                                    "ff\n",
                                    7) +
                                std::string(
                                    "b/c\0"
                                    "22\0"
                                    "00\n",
                                    10);
    EXPECT_EQ(list.SignedDigest(), platform::MessageDigest::Sha256(Bytes(covered)));
}

TEST(UpdateSignature, OnlyThePinnedKeysSignatureOverTheseEntriesHolds) {
    const HNet::RefPtr<HNet::AsymmetricKey> key = new HNet::AsymmetricKey(32);
    const HNet::RefPtr<HNet::AsymmetricKey> other = new HNet::AsymmetricKey(32);
    const std::string pinned = ToHex(key->getPublicKey().bytes());
    UpdateList list;
    list.Add(UpdateEntry{"a.txt", "1", std::string(64, 'a')});
    ASSERT_TRUE(UpdateSignature::Sign(list, *key));
    // Through the document and back, as the client receives it.
    UpdateList received;
    // The signature must survive ToXml and Parse, as the client reads it from the document.
    ASSERT_TRUE(received.Parse(Bytes(list.ToXml()), nullptr));
    std::string error;
    EXPECT_TRUE(UpdateSignature::Verify(received, pinned, &error)) << error;

    // Four lists that must not verify: signed by another key, an entry changed under the old
    // signature, an empty signature, and a signature that is not hex.
    UpdateList byOther = list;
    ASSERT_TRUE(UpdateSignature::Sign(byOther, *other));
    UpdateList changed;
    changed.Add(UpdateEntry{"a.txt", "2", std::string(64, 'a')});
    changed.SetSignature(list.Signature());
    UpdateList none = list;
    none.SetSignature("");
    UpdateList garbled = list;
    garbled.SetSignature("zz");
    for (const UpdateList* bad : {&byOther, &changed, &none, &garbled}) {
        EXPECT_FALSE(UpdateSignature::Verify(*bad, pinned, &error));
    }
    // A pin that is no public key accepts nothing.
    EXPECT_FALSE(UpdateSignature::Verify(list, ToHex(key->getPrivateKey().bytes()), &error));
    EXPECT_FALSE(UpdateSignature::Verify(list, "", &error));
    EXPECT_FALSE(UpdateSignature::IsValidPublicKey("0g"));
}

}  // namespace

}  // namespace update_list_test
