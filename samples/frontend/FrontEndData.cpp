/*
 * Assembles every generated front-end file into one set that maps names to bytes, and writes that
 * set to disk. BuildFrontEndData paints the UI atlas first, since the layouts, label centring and
 * pointer rectangles all read it. It then adds the fonts, cursor, black texture, audio, small XML
 * lists and promo pictures. WriteFileSet writes each entry under a folder. Font plans and scales
 * are shared static tables, so the glyph pages, per-size font files and fonts.xml are all named
 * from the same stems.
 */
#include "samples/frontend/FrontEndData.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "samples/ImageEncoders.h"
#include "samples/frontend/BitmapFontWriter.h"
#include "samples/frontend/ButtonLabels.h"
#include "samples/frontend/FrontEndAudio.h"
#include "samples/frontend/FrontEndLayouts.h"
#include "samples/frontend/FrontEndPictures.h"
#include "samples/frontend/FrontEndStrings.h"
#include "samples/frontend/UIAtlas.h"
#include "samples/frontend/XmlWriter.h"

namespace halvorn::samples::frontend {

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> Tga32(const RgbaImage& image) {
    TgaOptions options;
    // Image type 2 is uncompressed true-colour; 32 bits keep the alpha channel.
    options.imageType = 2;
    options.pixelDepth = 32;
    return EncodeTga(image, options);
}

// The screen sizes the pointer has a sprite for, with the atlas icon of each.
struct PointerSize {
    std::int32_t width, height;
    const char* icon;
};
constexpr PointerSize kPointers[] = {{640, 480, "Pointer16"}, {800, 600, "Pointer20"}, {1024, 768, "Pointer26"}};

void AddFonts(FileSet& files, const FrontEndFonts& faces) {
    for (const FontPlan& plan : FrontEndFontPlans()) {
        const std::string face = plan.bold ? faces.bold : faces.regular;
        // Each size writes its font file and one TGA per glyph page. Pages are named
        // font_<stem>_<n>, and scaled stems carry their suffix, so no two sizes share a page name.
        const auto add = [&](const std::string& stem, int pointSize) {
            const BitmapFont font = BuildBitmapFont({plan.name, face, pointSize, "font_" + stem});
            files["usa/fonts/" + stem + ".xml"] = Bytes(font.xml);
            for (const auto& [root, page] : font.pages) {
                files["textures/" + root + ".tga"] = Tga32(page);
            }
        };
        add(plan.stem, plan.pointSize);
        for (const ScaledCopy& copy : FrontEndFontScales()) {
            // Scaled sizes round to the nearest point. Body's 16 gives 20 for _125 and 25.6,
            // rounded to 26, for _160; Menu's 22 gives 27.5, rounded to 28.
            add(std::string(plan.stem) + copy.suffix,
                static_cast<int>(std::lround(static_cast<float>(plan.pointSize) * copy.scale)));
        }
    }
    files["data/fonts.xml"] = Bytes(FontsXml());
}

}  // namespace

const std::vector<FontPlan>& FrontEndFontPlans() {
    // These ids, names, stems and sizes feed the generated font files, fonts.xml and the label
    // measuring alike.
    static const std::vector<FontPlan> plans = {
        {0, "Body", false, 16, "body"},
        {1, "Small", false, 13, "small"},
        {2, "Menu", true, 22, "menu"},
        {3, "MenuHighlight", true, 24, "menuhighlight"},
    };
    return plans;
}

const std::vector<ScaledCopy>& FrontEndFontScales() {
    static const std::vector<ScaledCopy> scales = {{1.25f, "_125"}, {1.6f, "_160"}};
    return scales;
}

std::string FontsXml() {
    XmlWriter xml;
    xml.Open("Fonts");
    for (const FontPlan& plan : FrontEndFontPlans()) {
        xml.Open("Font").Value("ID", plan.id).Value("Name", plan.name);
        xml.Value("Filename", "fonts/" + std::string(plan.stem) + ".xml").Value("FrontEndOnly", false);
        xml.Open("Sizes");
        for (const ScaledCopy& copy : FrontEndFontScales()) {
            // Each scaled copy is listed under its base font with its scale and the file name
            // AddFonts writes for it.
            xml.Open("Size").Value("Scale", copy.scale);
            xml.Value("Filename", "fonts/" + std::string(plan.stem) + copy.suffix + ".xml").Close();
        }
        xml.Close().Close();
    }
    xml.Close();
    return xml.Text();
}

std::string CursorXml(const std::vector<std::int32_t>& rects) {
    XmlWriter xml;
    xml.Open("Cursor");
    // rects holds four values per pointer (x, y, width, height) in kPointers order. A pointer with
    // fewer than four values left is not written.
    for (std::size_t i = 0; i < std::size(kPointers) && 4 * i + 3 < rects.size(); ++i) {
        xml.Open("ResolutionData");
        xml.Open("Resolution").Value("x", kPointers[i].width).Value("y", kPointers[i].height).Close();
        xml.Value("Texture", UIAtlas::kTextureName);
        xml.Open("Position").Value("x", rects[4 * i]).Value("y", rects[4 * i + 1]).Close();
        xml.Open("Size").Value("x", rects[4 * i + 2]).Value("y", rects[4 * i + 3]).Close();
        // The arrow's tip.
        xml.Open("Anchor").Value("x", 1).Value("y", 1).Close();
        xml.Close();
    }
    xml.Close();
    return xml.Text();
}

std::string PlayGroupsXml() {
    XmlWriter xml;
    xml.Open("PlayGroups").Close();
    return xml.Text();
}

std::string VersionXml() {
    XmlWriter xml;
    xml.Open("Build").Value("Version", kVersionText).Close();
    return xml.Text();
}

std::string QuitPromoXml() {
    XmlWriter xml;
    xml.Open("QuitPromo").Value("NumScreens", kPromoScreens).Close();
    return xml.Text();
}

std::string HitCounterXml() {
    XmlWriter xml;
    xml.Open("HitCounterURLs");
    xml.Empty("HitCounter", {{"Name", "FinishGame"}, {"URL", "http://127.0.0.1:8080/hits/finishgame"}});
    xml.Empty("HitCounter", {{"Name", "WinAwardCert"}, {"URL", "http://127.0.0.1:8080/hits/winawardcert"}});
    xml.Close();
    return xml.Text();
}

std::string WebCamTimingXml() {
    XmlWriter xml;
    xml.Open("WebCamTimings");
    for (const float seconds : {0.0f, 45.0f, 90.0f, 135.0f}) {
        xml.Value("WebCamTime", seconds);
    }
    xml.Close();
    return xml.Text();
}

FileSet BuildFrontEndData(const FrontEndFonts& fonts) {
    FileSet files;
    // The atlas is painted with the bold face and written out before the other steps read it.
    const UIAtlas atlas(fonts.bold);
    files["textures/ui.tga"] = Tga32(atlas.Image());
    std::vector<LayoutRecipe> layouts = BuildFrontEndLayouts(atlas);
    // Labels are centred before the layout XML is written, so the new offsets reach the files.
    CentreButtonLabels(layouts, atlas, fonts);
    for (const LayoutRecipe& layout : layouts) {
        files[layout.fileName] = Bytes(WriteLayoutXml(layout));
    }
    files[kFrontEndTable] = BuildFrontEndTable();
    AddFonts(files, fonts);

    std::vector<std::int32_t> pointerRects;
    for (const PointerSize& size : kPointers) {
        // The atlas must hold every pointer icon named in kPointers.
        const AtlasIcon* icon = atlas.Find(size.icon);
        pointerRects.insert(pointerRects.end(), {icon->x, icon->y, icon->width, icon->height});
    }
    files["data/cursor.xml"] = Bytes(CursorXml(pointerRects));

    RgbaImage black(8, 8);
    // Index 3 of each 4-byte pixel is alpha; only that byte is set, to 255.
    for (std::size_t i = 3; i < black.rgba.size(); i += 4) {
        black.rgba[i] = 255;
    }
    files["textures/black.tga"] = Tga32(black);

    const std::vector<AudioFile> music = BuildMusic();
    const std::vector<AudioFile> sounds = BuildSounds();
    for (const std::vector<AudioFile>* list : {&music, &sounds}) {
        for (const AudioFile& file : *list) {
            // Audio is stored under its own file name; an entry with a name already in the set
            // replaces the earlier bytes.
            files[file.fileName] = file.bytes;
        }
    }
    files["data/music.xml"] = Bytes(MusicXml(music));
    files["data/sounds.xml"] = Bytes(SoundsXml(sounds));
    files["data/playgroups.xml"] = Bytes(PlayGroupsXml());
    files["version.xml"] = Bytes(VersionXml());
    files["quitpromo.xml"] = Bytes(QuitPromoXml());
    for (int i = 1; i <= kPromoScreens; ++i) {
        // Promo screens are numbered from 1, each painted with the bold face and saved as JPEG at
        // quality 90.
        files["textures/quitpromo" + std::to_string(i) + ".jpg"] = EncodeJpeg(PaintPromo(i, fonts.bold), 90);
    }
    files["data/hitcounter.xml"] = Bytes(HitCounterXml());
    files["data/webcamtiming.xml"] = Bytes(WebCamTimingXml());
    return files;
}

bool WriteFileSet(const std::string& folder, const FileSet& files, std::string* error) {
    namespace fs = std::filesystem;
    for (const auto& [name, bytes] : files) {
        const fs::path path = fs::path(folder) / name;
        std::error_code failure;
        fs::create_directories(path.parent_path(), failure);
        // Parent directories are made for each file. The first failure ends the loop, so files
        // already written stay and later ones are not tried.
        if (failure || !WriteFileBytes(path.string(), bytes)) {
            // error is optional; when it is null, no message is stored.
            if (error != nullptr) {
                *error = path.string() + " cannot be written";
            }
            return false;
        }
    }
    return true;
}

}  // namespace halvorn::samples::frontend
