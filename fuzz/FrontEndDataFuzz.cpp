// Feeds arbitrary bytes to the front end's data lists: the first byte picks the reader (music,
// sounds, play groups, pointer records, version, promotion count, a localized format filled with
// numbers, or the font list read from "data/fonts.xml" in the target's own folder), the rest is
// the file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "framework/trace/TGTrace.h"
#include "fuzz/GameDataFuzzSupport.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/screens/FrontEndData.h"
#include "game/screens/MouseCursor.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenText.h"
#include "ui/UIClasses.h"
#include "ui/UIFontList.h"
#include "ui/UIFontManager.h"

namespace front_end_data_fuzz {

namespace {

class QuietHost : public ScreenHost {
public:
    SgRenderer* GetRenderer() override { return nullptr; }
    float GetFrameTime() override { return 0.0f; }
    float GetTime() override { return 0.0f; }
    void ResyncClock() override {}
    PointerReading ReadPointer() override { return {}; }
    void ShowSystemCursor(bool) override {}
    void PlaySound(const char*) override {}
    void SetEffectsVolume(float) override {}
    void SetVoiceVolume(float) override {}
    void SetMusicVolume(float) override {}
    void PlayMusic(const char*) override {}
    void Quit() override {}
    void QuitForUpdate() override {}
    void SetPaused(bool) override {}
    bool ResetVideoMode() override { return false; }
    bool LaunchBrowser(const char*) override { return false; }
};

}  // namespace

// Runs once before any input: it moves into a fresh folder of the target's own and creates "data"
// there, because the font case writes "data/fonts.xml" relative to the working directory.
HALVORN_FUZZ_INITIALIZE(FrontEndDataFuzz)(int*, char***) {
    halvorn::fuzz::EnterOwnFolder("halvorn-frontend-data-fuzz");
    std::filesystem::create_directories("data");
    RegisterUIClasses();
    return 0;
}

HALVORN_FUZZ_TARGET(FrontEndDataFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // Only the low three bits of the first byte matter for the choice; for example, 0x0F gives 7,
    // the font list.
    const std::uint8_t kind = data[0] % 8;
    // The zero-size input has already returned, so size - 1 cannot wrap.
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (kind == 7) {
        {
            std::ofstream out("data/fonts.xml", std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        UILoadFontList("data/fonts.xml");
        // Fonts loaded from this input are removed so that they do not carry over into the next
        // run.
        UIFontManager::Instance().RemoveAll();
        return 0;
    }
    if (kind == 6) {
        std::u16string format;
        // Byte pairs become little-endian UTF-16 units, and an odd last byte is dropped; for
        // example, bytes 0x41 0x00 give u'A'.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            format += static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                            (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
        }
        FormatIntegers(format, {2, 45});
        return 0;
    }
    // The stream reads the string's bytes in place, and `bytes` outlives both the stream and the
    // reader.
    TGBufferStream stream(static_cast<std::int32_t>(bytes.size()), bytes.data(), TGBufferStream::DIRECTION_READ, false);
    TGXMLImporter reader;
    reader.SetConversion(TGXMLImporter::Conversion::OFF);
    // Text that does not open as XML ends the run with no reader called.
    if (!reader.OpenStream(stream, nullptr)) {
        return 0;
    }
    switch (kind) {
        case 0:
            ReadMusicList(reader);
            break;
        case 1:
            ReadSoundList(reader);
            break;
        case 2:
            ReadPlayGroupList(reader);
            break;
        case 3: {
            QuietHost host;
            MouseCursor cursor(host);
            cursor.LoadFrom(reader);
            // Each width is paired with a height of width * 3 / 4, so 800 gives 600, while 0 and
            // -1 both give 0 and try records at zero and negative sizes.
            for (const int width : {640, 800, 1024, 0, -1}) {
                cursor.ChooseRecord(width, width * 3 / 4);
            }
            break;
        }
        case 4:
            ReadVersionText(reader);
            break;
        // Only kind 5 reaches this case, because kinds 6 and 7 returned above.
        default:
            ReadPromoCount(reader);
            break;
    }
    reader.Close();
    return 0;
}

}  // namespace front_end_data_fuzz
