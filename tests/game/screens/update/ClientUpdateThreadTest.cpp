// The self-update check against the local HTTP server with a tree packed by updatepack: what is
// fetched, what ends up in "Update", and every way the check fails, stalls or is cancelled.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "framework/platform/TGUpdateHandOver.h"
#include "game/screens/update/ClientUpdate.h"
#include "game/screens/update/UdzFile.h"
#include "game/screens/update/UpdateList.h"
#include "game/screens/update/UpdateSignature.h"
#include "net/AsymmetricKey.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"
#include "tests/support/UpdateInstallation.h"
#include "tools/updatepack/UpdatePack.cpp"

namespace {

namespace fs = std::filesystem;
using halvorn::test::FilesBelow;
using halvorn::test::LocalHttpServer;
using halvorn::test::PatternBytes;
using halvorn::test::TempDir;

// Bytes and Text convert between strings and byte vectors one char per byte, so bodies can pass
// between the HTTP helper, which takes strings, and the update classes, which take byte buffers.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }
std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Records every callback in order: calls holds the whole sequence that tests compare, messages
// holds only the dialogs so Drive can wait on their count, and progress keeps fractions apart so
// their values never enter the compared call list.
class RecordingView final : public ClientUpdateView {
public:
    void ShowMessage(UpdateMessage kind) override {
        messages.push_back(kind);
        // UpdateMessageKey gives the text key, such as "mdBeginDownload", that the expected call
        // lists spell out.
        calls.push_back(std::string("ShowMessage(") + UpdateMessageKey(kind) + ")");
    }
    void ShowChecking() override { calls.push_back("ShowChecking"); }
    void ShowDownloading(bool shown) override { calls.push_back(shown ? "ShowDownloading(1)" : "ShowDownloading(0)"); }
    void ShowFileName(std::string_view name) override { calls.push_back("ShowFileName(" + std::string(name) + ")"); }
    void SetProgress(float fraction) override { progress.push_back(fraction); }
    void ReturnToMenu() override { calls.push_back("ReturnToMenu"); }
    void QuitForUpdate() override { calls.push_back("QuitForUpdate"); }

    std::vector<UpdateMessage> messages;
    std::vector<std::string> calls;
    std::vector<float> progress;
};

// An installation, a folder to pack, and the server tree served under "/upd".
class ClientUpdateTest : public ::testing::Test {
protected:
    // The sibling "outside" folder holds only keep.txt, and ExpectNothingLeft checks that it still
    // does, so any write that escapes the installation is caught.
    void SetUp() override {
        fs::create_directories(install_);
        fs::create_directories(outside_);
        dir_.Write("outside/keep.txt", "outside");
    }

    void Source(const std::string& name, const std::string& bytes) const { dir_.Write("source/" + name, bytes); }

    // Packs the source folder with `key` and serves the tree.
    void Pack(const HNet::AsymmetricKey& key) {
        // Clearing the old tree first stops a file that was dropped from the source between two
        // packs from still being served. The ASSERT ends only this helper, but the failure is
        // still recorded for the test.
        fs::remove_all(server_);
        std::string error;
        ASSERT_TRUE(PackUpdateTree(key, source_, server_, &error)) << error;
        Serve();
    }
    void Serve() {
        // Clearing first drops any override from AddFile, SetStatus or AddRaw. Each file below the
        // server tree is then served at "/upd/<relative path>", so a test that wants a damaged
        // answer adds it after this call.
        http_.ClearAnswers();
        for (const auto& [name, bytes] : FilesBelow(server_)) {
            http_.AddFile("/upd/" + name, bytes);
        }
    }
    // The packed list, inflated.
    std::vector<std::uint8_t> PackedList() const {
        // Unpacks with a 1 MiB cap. The same text serves as the installed list and as the expected
        // contents of "Update/UpdateChecksum.xml".
        const std::string file = TempDir::Read(server_ / ClientUpdate::kListFile);
        std::vector<std::uint8_t> text;
        EXPECT_EQ(UdzFile::Unpack(Bytes(file), 1 << 20, text), UdzFile::Error::kNone);
        return text;
    }
    // Replaces the served list with `list` packed.
    void ServeList(const UpdateList& list) {
        const std::string xml = list.ToXml();
        const std::vector<std::uint8_t> packed = UdzFile::Pack(Bytes(xml));
        // Only the list path is replaced; the files from the last Pack stay served, so a hand-made
        // list can be paired with real packed files.
        http_.AddFile(std::string("/upd/") + ClientUpdate::kListFile, std::string(packed.begin(), packed.end()));
    }
    void InstallList(const std::vector<std::uint8_t>& text) const {
        // The installed list is what the served list is compared against: when the two are equal,
        // no file is requested.
        dir_.Write("install/UpdateChecksum.xml", Text(text));
    }

    // Points at the local server and pins key_'s public key. Retries default to 3; tests pass 0 or
    // 2 to make the retry count visible in the request log. Timeouts of 5 s bound each network
    // wait.
    ClientUpdateSettings Settings(std::int32_t retries = 3) const {
        ClientUpdateSettings settings;
        settings.updateUrl = http_.Url("/upd");
        settings.publicKeyHex = ToHex(key_->getPublicKey().bytes());
        settings.numRetries = retries;
        settings.direct = true;
        settings.installationFolder = install_;
        settings.connectTimeoutMs = 5000;
        settings.stallTimeoutMs = 5000;
        return settings;
    }

    // Steps the check as frames do until the view holds `count` messages; false after 20 s (a
    // bound on a hang, not a speed check).
    static bool Drive(ClientUpdate& update, const RecordingView& view, std::size_t count) {
        // Each pass calls Update once, then sleeps 1 ms so the download worker can progress
        // between frames.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (view.messages.size() < count && std::chrono::steady_clock::now() < end) {
            update.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return view.messages.size() >= count;
    }

    // The local server logs paths in arrival order, and the log is never cleared within a test, so
    // counts add up across runs.
    std::vector<std::string> RequestedPaths() const {
        std::vector<std::string> paths;
        for (const auto& request : http_.Requests()) {
            paths.push_back(request.path);
        }
        return paths;
    }

    // Nothing staged, no "Update" content, the folder beside the installation untouched.
    void ExpectNothingLeft() const {
        // "Update" may exist but must hold no file, and the staging folder must be gone entirely.
        EXPECT_TRUE(FilesBelow(install_ / "Update").empty());
        EXPECT_FALSE(fs::exists(install_ / UpdateStaging::kStagingFolder));
        EXPECT_EQ(FilesBelow(outside_), (std::map<std::string, std::string>{{"keep.txt", "outside"}}));
    }

    // Runs a whole check that is expected to fail: the error dialog, then the menu.
    void ExpectFailure(ClientUpdateSettings settings) {
        // A check fails either while it handles the list, making kUpdateError the first dialog, or
        // after the download is accepted. When the first dialog is kBeginDownload, the helper
        // answers Yes and waits for a second dialog. Either way the last dialog must be the error,
        // and answering it must return to the menu with no download running and nothing staged.
        RecordingView view;
        ClientUpdate update(view, std::move(settings));
        ASSERT_TRUE(update.Start());
        ASSERT_TRUE(Drive(update, view, 1));
        if (view.messages[0] == UpdateMessage::kBeginDownload) {
            update.Answer(UpdateMessage::kBeginDownload, true);
            ASSERT_TRUE(Drive(update, view, 2));
        }
        EXPECT_EQ(view.messages.back(), UpdateMessage::kUpdateError);
        update.Answer(UpdateMessage::kUpdateError, true);
        EXPECT_EQ(view.calls.back(), "ReturnToMenu");
        EXPECT_FALSE(update.IsDownloadRunning());
        ExpectNothingLeft();
    }

    // dir_ is declared before the paths because members initialise in declaration order, and every
    // path below is built from dir_.Path().
    TempDir dir_;
    const fs::path install_ = dir_.Path() / "install";
    const fs::path outside_ = dir_.Path() / "outside";
    const fs::path source_ = dir_.Path() / "source";
    const fs::path server_ = dir_.Path() / "server";
    LocalHttpServer http_;
    // The fixture is built anew for each test, so each test signs with its own fresh key.
    HNet::RefPtr<HNet::AsymmetricKey> key_ = new HNet::AsymmetricKey(32);
};

// The first pack becomes the installed list. Changing b.xml and adding new.tga before the second
// pack leaves a.xml and halvorn matching, so only the two changed files may be requested.
TEST_F(ClientUpdateTest, OnlyChangedFilesAreFetchedAndUpdateHoldsThemAndTheNewList) {
    Source("data/a.xml", "<A/>");
    Source("data/b.xml", "<B/>");
    Source("halvorn", PatternBytes(5000, 3));
    Pack(*key_);
    InstallList(PackedList());
    Source("data/b.xml", "<B changed=\"1\"/>");
    Source("textures/new.tga", PatternBytes(3000, 7));
    Pack(*key_);
    const std::vector<std::uint8_t> newList = PackedList();

    RecordingView view;
    ClientUpdate update(view, Settings());
    ASSERT_TRUE(update.Start());
    ASSERT_TRUE(Drive(update, view, 1));
    // The check asks before downloading, so nothing has been fetched past the list at this point.
    EXPECT_EQ(view.messages[0], UpdateMessage::kBeginDownload);
    // Nothing is in "Update" until every file has arrived.
    EXPECT_TRUE(FilesBelow(install_ / "Update").empty());
    update.Answer(UpdateMessage::kBeginDownload, true);
    ASSERT_TRUE(Drive(update, view, 2));
    EXPECT_EQ(view.messages[1], UpdateMessage::kApplyUpdates);
    // The list is requested as "updatechecksum.xml.udz", and each file is requested as its name
    // plus ".udz", in list order.
    EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{"/upd/updatechecksum.xml.udz", "/upd/data/b.xml.udz",
                                                          "/upd/textures/new.tga.udz"}));
    // "Update" holds the inflated new list under UpdateChecksum.xml plus the two fetched files,
    // inflated; a.xml and halvorn are absent.
    EXPECT_EQ(FilesBelow(install_ / "Update"),
              (std::map<std::string, std::string>{{"UpdateChecksum.xml", Text(newList)},
                                                  {"data/b.xml", "<B changed=\"1\"/>"},
                                                  {"textures/new.tga", PatternBytes(3000, 7)}}));
    EXPECT_FALSE(fs::exists(install_ / UpdateStaging::kStagingFolder));
    EXPECT_EQ(update.GetPhase(), ClientUpdate::kAllFetched);
    // ShowChecking comes before the first dialog, and one ShowFileName per fetched file falls
    // between ShowDownloading(1) and ShowDownloading(0).
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"ShowChecking", "ShowMessage(mdBeginDownload)", "ShowDownloading(1)",
                                        "ShowFileName(data/b.xml)", "ShowFileName(textures/new.tga)",
                                        "ShowDownloading(0)", "ShowMessage(mdApplyUpdates)"}));
    update.Answer(UpdateMessage::kApplyUpdates, true);
    EXPECT_EQ(view.calls.back(), "QuitForUpdate");
    // Leaving the title screen as the client quits keeps the finished update for the updater.
    update.Stop();
    EXPECT_EQ(FilesBelow(install_ / "Update").size(), 3u);
}

// When the served list equals the installed one, the first dialog is kUpdateCompleted, only the
// list is requested, and nothing is staged.
TEST_F(ClientUpdateTest, EqualListsCompleteWithoutAnyFileRequest) {
    Source("data/a.xml", "<A/>");
    Pack(*key_);
    InstallList(PackedList());
    RecordingView view;
    ClientUpdate update(view, Settings());
    ASSERT_TRUE(update.Start());
    ASSERT_TRUE(Drive(update, view, 1));
    EXPECT_EQ(view.messages[0], UpdateMessage::kUpdateCompleted);
    EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{"/upd/updatechecksum.xml.udz"}));
    update.Answer(UpdateMessage::kUpdateCompleted, true);
    EXPECT_EQ(view.calls.back(), "ReturnToMenu");
    EXPECT_FALSE(update.IsInProgress());
    ExpectNothingLeft();
}

// With no UpdateChecksum.xml installed, every entry of the served list counts as changed.
TEST_F(ClientUpdateTest, WithoutAnInstalledListEveryFileIsFetched) {
    Source("a.txt", "one");
    Source("data/b.xml", "<B/>");
    Pack(*key_);
    RecordingView view;
    ClientUpdate update(view, Settings());
    ASSERT_TRUE(update.Start());
    ASSERT_TRUE(Drive(update, view, 1));
    update.Answer(UpdateMessage::kBeginDownload, true);
    ASSERT_TRUE(Drive(update, view, 2));
    EXPECT_EQ(view.messages[1], UpdateMessage::kApplyUpdates);
    EXPECT_EQ(RequestedPaths(),
              (std::vector<std::string>{"/upd/updatechecksum.xml.udz", "/upd/a.txt.udz", "/upd/data/b.xml.udz"}));
    const auto staged = FilesBelow(install_ / "Update");
    EXPECT_EQ(staged.at("a.txt"), "one");
    EXPECT_EQ(staged.at("data/b.xml"), "<B/>");
}

TEST_F(ClientUpdateTest, ABadListChecksumWithoutRetriesFailsAfterOneRequest) {
    Source("a.txt", "one");
    Pack(*key_);
    std::string list = TempDir::Read(server_ / ClientUpdate::kListFile);
    // Byte 0 lies in the checksum word at the front of a .udz file, so flipping its low bit makes
    // the stored checksum disagree with the contents.
    list[0] = static_cast<char>(list[0] ^ 1);
    http_.AddFile("/upd/updatechecksum.xml.udz", list);
    ExpectFailure(Settings(0));
    EXPECT_EQ(RequestedPaths().size(), 1u);
}

TEST_F(ClientUpdateTest, AShortErrorPageIsFetchedAgainWhileRetriesLastThenFails) {
    Source("a.txt", "one");
    Pack(*key_);
    // A 600-byte body that is not a valid .udz. With Settings(2) the file is requested three times
    // (once plus two retries) before the error, as the expected paths show.
    http_.AddFile("/upd/a.txt.udz", std::string(600, 'x'));
    ExpectFailure(Settings(2));
    EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{"/upd/updatechecksum.xml.udz", "/upd/a.txt.udz",
                                                          "/upd/a.txt.udz", "/upd/a.txt.udz"}));
}

TEST_F(ClientUpdateTest, ServerErrorsFailAtOnce) {
    Source("a.txt", "one");
    Pack(*key_);
    // The same fixture runs twice, so the request log covers both runs: the list and one file each
    // time, four in all.
    for (const int status : {404, 500}) {
        SCOPED_TRACE(status);
        http_.SetStatus("/upd/a.txt.udz", status, "<html>error</html>");
        ExpectFailure(Settings(3));
    }
    // One list and one file request per run: a status is not retried.
    EXPECT_EQ(RequestedPaths().size(), 4u);
}

TEST_F(ClientUpdateTest, AnOversizedAnswerFailsWithoutALargeAllocation) {
    Source("a.txt", "one");
    Pack(*key_);
    // Announced as a terabyte: refused before a body byte is kept.
    http_.AddRaw("/upd/a.txt.udz", "HTTP/1.1 200 OK\r\nContent-Length: 1099511627776\r\n\r\n" + std::string(4096, 'z'));
    ExpectFailure(Settings(0));
    // No length, and more bytes than the cap.
    ClientUpdateSettings small = Settings(0);
    // Here the body, 200 KiB against a 64 KiB cap, has no Content-Length and ends when the server
    // closes, so the limit must be enforced while reading.
    small.maxFileBytes = 64 * 1024;
    http_.AddRaw("/upd/a.txt.udz", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(200 * 1024, 'z'));
    ExpectFailure(small);
}

TEST_F(ClientUpdateTest, ListsNotSignedByThePinnedKeyAndFilesThatDifferFromTheListFail) {
    Source("a.txt", "one");
    Source("b.txt", "two");
    const HNet::RefPtr<HNet::AsymmetricKey> other = new HNet::AsymmetricKey(32);
    {
        SCOPED_TRACE("another key");
        // Correctly packed, but signed by a key other than the pinned one.
        Pack(*other);
        ExpectFailure(Settings());
    }
    Pack(*key_);
    UpdateList list;
    ASSERT_TRUE(list.Parse(PackedList(), nullptr));
    {
        SCOPED_TRACE("no signature");
        UpdateList unsigned_ = list;
        unsigned_.SetSignature("");
        ServeList(unsigned_);
        ExpectFailure(Settings());
    }
    {
        SCOPED_TRACE("an entry changed after signing");
        UpdateList changed;
        for (UpdateEntry entry : list.Entries()) {
            // Changing b.txt's checksum while keeping the old signature alters the signed bytes,
            // so verification fails.
            entry.checksum = entry.file == "b.txt" ? "00000000" : entry.checksum;
            changed.Add(entry);
        }
        changed.SetSignature(list.Signature());
        ServeList(changed);
        ExpectFailure(Settings());
    }
    {
        SCOPED_TRACE("a file with a good transport checksum and another SHA-256");
        // Serve restores the real list and files. Only b.txt is then replaced by a well-formed
        // .udz of other text, which passes the transport checksum but not the SHA-256 recorded in
        // the signed list.
        Serve();
        const std::vector<std::uint8_t> forged = UdzFile::Pack(Bytes("owt"));
        http_.AddFile("/upd/b.txt.udz", std::string(forged.begin(), forged.end()));
        ExpectFailure(Settings());
    }
}

TEST_F(ClientUpdateTest, ASignedListNamingAFileOutsideTheUpdateStagesNothing) {
    // Parent, absolute, backslash, drive, doubled slash, control character, and the list's own
    // file name. Each list is signed with the pinned key, so only the name check can refuse it.
    for (const char* name : {"../x", "/etc/x", "a\\b", "C:x", "a//b", "a\x01z", "UpdateChecksum.xml"}) {
        SCOPED_TRACE(name);
        UpdateList list;
        list.Add(UpdateEntry{name, "1", std::string(64, 'a')});
        ASSERT_TRUE(UpdateSignature::Sign(list, *key_));
        ServeList(list);
        ExpectFailure(Settings());
    }
}

// A name `folders` folders deep below "Update".
std::string NameAtDepth(int folders, const std::string& file) {
    // For example, NameAtDepth(2, "f") gives "d/d/f".
    std::string name;
    for (int i = 0; i < folders; ++i) {
        name += "d/";
    }
    return name + file;
}

TEST_F(ClientUpdateTest, AFileDeeperThanTheUpdaterInstallsIsRefusedBeforeAnyFileIsFetched) {
    // A list signed with the pinned key whose second file lies 70 folders deep; the file is
    // served too, so only the check stops it.
    Source("a.txt", "one");
    Pack(*key_);
    UpdateList list;
    std::string error;
    ASSERT_TRUE(list.Parse(PackedList(), &error)) << error;
    const std::string deep = NameAtDepth(70, "deep.txt");
    const std::vector<std::uint8_t> content = Bytes("deep");
    char checksum[16];
    // The entry carries the real transport checksum as 8 uppercase hex digits and the real
    // SHA-256, so the file would pass every content check and only its depth can stop it.
    std::snprintf(checksum, sizeof checksum, "%08X", static_cast<unsigned>(UdzFile::Checksum(content)));
    list.Add(UpdateEntry{deep, checksum, ToHex(platform::MessageDigest::Sha256(content))});
    ASSERT_TRUE(UpdateSignature::Sign(list, *key_));
    ServeList(list);
    const std::vector<std::uint8_t> packed = UdzFile::Pack(content);
    http_.AddFile("/upd/" + deep + ".udz", std::string(packed.begin(), packed.end()));

    std::string traced;
    {
        // Debug output during the failing run is collected into traced so the refusal message can
        // be checked.
        halvorn::test::ScopedTraceState trace;
        halvorn::test::ScopedDebugOutput sink([&traced](std::string_view text) { traced.append(text); });
        ExpectFailure(Settings());
    }
    // Only the list was fetched, so the depth check runs on the whole list before any file
    // request.
    EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{"/upd/updatechecksum.xml.udz"}));
    EXPECT_NE(traced.find("lies 70 folders deep; the updater installs at most 64"), std::string::npos) << traced;

    // As deep as the updater goes is an update like any other.
    const std::string deepest = NameAtDepth(kMaxUpdateDepth, "deepest.txt");
    Source(deepest, "deepest");
    Pack(*key_);
    RecordingView view;
    ClientUpdate update(view, Settings());
    ASSERT_TRUE(update.Start());
    ASSERT_TRUE(Drive(update, view, 1));
    ASSERT_EQ(view.messages[0], UpdateMessage::kBeginDownload);
    update.Answer(UpdateMessage::kBeginDownload, true);
    ASSERT_TRUE(Drive(update, view, 2));
    EXPECT_EQ(view.messages[1], UpdateMessage::kApplyUpdates);
    EXPECT_EQ(FilesBelow(install_ / "Update").at(deepest), "deepest");
}

// Three settings that must keep Start from beginning anything: no address, no pinned key, and a
// pinned value that is not a public key. No view call and no request follow.
TEST_F(ClientUpdateTest, WithoutAPinnedKeyOrAnAddressNoCheckStarts) {
    for (int i = 0; i < 3; ++i) {
        ClientUpdateSettings settings = Settings();
        if (i == 0) {
            settings.updateUrl.clear();
        } else if (i == 1) {
            settings.publicKeyHex.clear();
        } else {
            settings.publicKeyHex = ToHex(key_->getPrivateKey().bytes());  // not a public key
        }
        RecordingView view;
        ClientUpdate update(view, settings);
        EXPECT_FALSE(update.Start());
        EXPECT_TRUE(view.calls.empty());
    }
    EXPECT_TRUE(http_.Requests().empty());
}

TEST_F(ClientUpdateTest, TheCancelWarningHoldsBackTheNextDialogAndNoLetsTheCheckGoOn) {
    Source("a.txt", "one");
    Pack(*key_);
    RecordingView view;
    ClientUpdate update(view, Settings());
    ASSERT_TRUE(update.Start());
    // While the list is being compared, cancelling shows kCancelWarning; a second request while it
    // is open adds no dialog.
    update.RequestCancel();
    update.RequestCancel();  // shown once
    EXPECT_EQ(view.messages, (std::vector<UpdateMessage>{UpdateMessage::kCancelWarning}));
    // After the list request arrives, frames step until the comparison ends. The result dialog is
    // held back while the warning is open, so only one message exists.
    ASSERT_TRUE(http_.WaitForRequests(1, std::chrono::seconds(10)));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (update.GetDownloadState() == ClientUpdate::kDownloading && std::chrono::steady_clock::now() < end) {
        update.Update();
    }
    EXPECT_EQ(view.messages.size(), 1u);
    // Answering No closes the warning and shows the held-back kBeginDownload.
    update.Answer(UpdateMessage::kCancelWarning, false);
    EXPECT_EQ(view.messages.back(), UpdateMessage::kBeginDownload);
    // After the comparison the button no longer warns.
    update.RequestCancel();
    EXPECT_EQ(view.messages.size(), 2u);
}

// A space becomes %20 and a % becomes %25, while slashes stay as path separators. RequestUrl works
// on a const object without Start.
TEST_F(ClientUpdateTest, RequestAddressesArePercentEncoded) {
    RecordingView view;
    ClientUpdateSettings settings = Settings();
    settings.updateUrl = "https://example.test/u";
    const ClientUpdate update(view, settings);
    EXPECT_EQ(update.RequestUrl("data/a b%.xml.udz"), "https://example.test/u/data/a%20b%25.xml.udz");
    EXPECT_EQ(update.RequestUrl("updatechecksum.xml.udz"), "https://example.test/u/updatechecksum.xml.udz");
}

TEST_F(ClientUpdateTest, FramesArePacedWhileTheCheckRuns) {
    Source("a.txt", "one");
    Pack(*key_);
    RecordingView view;
    ClientUpdate update(view, Settings());
    EXPECT_EQ(update.PaceFrame(1.0), 0.0);
    EXPECT_EQ(update.PaceFrame(1.01), 0.0);  // no check yet
    ASSERT_TRUE(update.Start());
    EXPECT_NEAR(update.PaceFrame(1.02), 0.04, 0.0015);  // whole milliseconds
    EXPECT_EQ(update.PaceFrame(1.1), 0.0);
}

// A server that accepts and never answers: Cancel with Yes, and leaving the title screen, end the
// check at once with no worker left.
TEST_F(ClientUpdateTest, AStalledServerIsLeftWithinASecond) {
    // The server accepts and never answers. Timeouts of 60 s mean that only Cancel or Stop can end
    // the check within a second.
    http_.SetStall(true);
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancel" : "leave");
        RecordingView view;
        ClientUpdateSettings settings = Settings();
        settings.connectTimeoutMs = 60000;
        settings.stallTimeoutMs = 60000;
        ClientUpdate update(view, settings);
        ASSERT_TRUE(update.Start());
        // The request log keeps the first pass's request, so the second pass waits for a second
        // request to know its own has arrived.
        ASSERT_TRUE(http_.WaitForRequests(cancel ? 1 : 2, std::chrono::seconds(10)));
        // One frame, so the state shows the stalled download as running.
        update.Update();
        EXPECT_TRUE(update.IsDownloadRunning());
        const auto start = std::chrono::steady_clock::now();
        if (cancel) {
            update.RequestCancel();
            update.Answer(UpdateMessage::kCancelWarning, true);
            EXPECT_EQ(view.calls.back(), "ReturnToMenu");
        } else {
            update.Stop();
        }
        // Ending in under a second against 60 s timeouts shows the stalled request is abandoned,
        // not waited out.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_FALSE(update.IsDownloadRunning());
        EXPECT_FALSE(update.HasDownloadThread());
        EXPECT_FALSE(update.IsInProgress());
        EXPECT_EQ(update.GetDownloadState(), ClientUpdate::kIdle);
        ExpectNothingLeft();
    }
}

}  // namespace
