/*
 * Reads the font list and registers each listed font with the font manager under its ID, then that
 * font's scaled copies under the same ID, counting what loaded and what did not. Each font and
 * each copy file name goes through LocalizedFontPath, whose empty result is passed on as a null
 * path, which the manager refuses. `opened` stays false when the list path is null, the file
 * cannot be opened, or it has no Fonts element.
 */
#include "ui/UIFontList.h"

#include <cstdint>
#include <string>

#include "framework/data/TGImporter.h"
#include "framework/platform/TGDataName.h"
#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTrace.h"
#include "ui/UIFontManager.h"

namespace {

// The localized data name of a font file; empty when it cannot be made.
std::string LocalizedFontPath(const char* fileName) {
    if (fileName == nullptr || *fileName == '\0') {
        return {};
    }
    // For a file name "big.xml" this gives "<region>/big.xml"; the path is refused when it is
    // longer than kMaxFontPath or is not a valid data name.
    const std::string path = std::string(TGPlatform::Instance().GetRegionFolder()) + "/" + fileName;
    if (path.size() > kMaxFontPath || !TGDataName(path).IsValid()) {
        return {};
    }
    return path;
}

}  // namespace

UIFontListResult UILoadFontList(const char* listPath) {
    UIFontListResult result;
    TGImporter reader;
    if (listPath == nullptr) {
        return result;
    }
    if (!reader.Open(listPath)) {
        TGTRACE(TGUI, "UILoadFontList: the font list %s cannot be opened (missing, or not a regular file)\n", listPath);
        return result;
    }
    if (!reader.EnterElement("Fonts")) {
        return result;
    }
    result.opened = true;
    UIFontManager& manager = UIFontManager::Instance();
    while (reader.EnterElement("Font")) {
        // Absent fields keep these defaults; an ID of -1 is refused by LoadFont and counted as
        // failed.
        std::int32_t id = -1;
        reader.ReadInt("ID", id);
        const char* name = nullptr;
        reader.ReadString("Name", name);
        const char* fileName = nullptr;
        reader.ReadString("Filename", fileName);
        bool frontEndOnly = false;
        reader.ReadBool("FrontEndOnly", frontEndOnly);
        const std::string path = LocalizedFontPath(fileName);
        if (manager.LoadFont(id, path.empty() ? nullptr : path.c_str(), frontEndOnly) != nullptr) {
            ++result.fonts;
        } else {
            ++result.failed;
        }
        // Copies are still read when the base font failed; AddScaledFont then finds no font at the
        // ID, so each copy counts as failed.
        if (reader.EnterElement("Sizes")) {
            while (reader.EnterElement("Size")) {
                float scale = 0.0f;
                reader.ReadFloat("Scale", scale);
                const char* copyName = nullptr;
                reader.ReadString("Filename", copyName);
                const std::string copyPath = LocalizedFontPath(copyName);
                if (manager.AddScaledFont(id, scale, copyPath.empty() ? nullptr : copyPath.c_str())) {
                    ++result.scaledCopies;
                } else {
                    ++result.failed;
                }
                reader.LeaveElement();
            }
            reader.LeaveElement();
        }
        reader.LeaveElement();
    }
    reader.LeaveElement();
    reader.Close();
    return result;
}
