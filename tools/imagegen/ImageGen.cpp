/*
 * Lists and writes the sample images that MakeImageSamples builds in memory, rebuilding the list
 * on each call. WriteImageSamples checks every requested name before touching the disk, then
 * writes the matches in the list's own order, not the order given.
 */
#include "tools/imagegen/ImageGen.h"

#include <algorithm>
#include <filesystem>

#include "samples/ImageSamples.h"

using halvorn::samples::ImageSample;
using halvorn::samples::SampleLayout;

namespace {

// Gives the listing's text for a layout; "?" covers a value outside the enum, since the switch has
// no default.
const char* LayoutName(SampleLayout layout) {
    switch (layout) {
        case SampleLayout::RGB24:
            return "RGB24";
        case SampleLayout::RGBA32:
            return "RGBA32";
        case SampleLayout::PAL8:
            return "PAL8";
        case SampleLayout::DXT1:
            return "DXT1";
        case SampleLayout::DXT3:
            return "DXT3";
        case SampleLayout::DXT5:
            return "DXT5";
    }
    return "?";
}

}  // namespace

void ListImageSamples(std::ostream& out) {
    for (const ImageSample& sample : halvorn::samples::MakeImageSamples()) {
        out << sample.fileName << "\t" << LayoutName(sample.layout) << "\t" << sample.width << "x" << sample.height
            << "\t" << sample.levels.size() << (sample.levels.size() == 1 ? " level" : " levels") << "\t"
            << sample.description << "\n";
    }
}

int WriteImageSamples(const std::string& folder, const std::vector<std::string>& names, std::ostream& out,
                      std::ostream& errors) {
    const std::vector<ImageSample> samples = halvorn::samples::MakeImageSamples();
    for (const std::string& name : names) {
        // A single unknown name stops the run before the folder is created or any file is written.
        if (std::none_of(samples.begin(), samples.end(), [&](const ImageSample& s) { return s.fileName == name; })) {
            errors << "imagegen: no sample is called " << name << "\n";
            return 1;
        }
    }
    std::error_code ec;
    // A folder that cannot be made is not reported here; it shows up as the first file that fails
    // to write.
    std::filesystem::create_directories(folder, ec);
    for (const ImageSample& sample : samples) {
        // An empty name list selects every sample; a name given twice is written once, because the
        // loop runs over the samples.
        if (!names.empty() && std::find(names.begin(), names.end(), sample.fileName) == names.end()) {
            continue;
        }
        const std::string path = (std::filesystem::path(folder) / sample.fileName).string();
        if (!halvorn::samples::WriteFileBytes(path, sample.bytes)) {
            errors << "imagegen: " << path << " cannot be written\n";
            return 1;
        }
        out << path << "\n";
    }
    return 0;
}
