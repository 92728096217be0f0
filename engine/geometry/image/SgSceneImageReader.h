#pragma once
// The image reader for the engine's own scene files (".scn") that hold one pixel-data object.

#include <memory>
#include <optional>

#include "engine/geometry/image/SgImageReader.h"

class SgStream;

class SgSceneImageReader : public SgImageReader {
public:
    SgSceneImageReader();
    ~SgSceneImageReader() override;

    // ".scn", in any letter case.
    bool CanRead(std::string_view extension) const override;
    // Loads the scene file and returns its single top-level object when there is exactly one and
    // it is pixel data; null otherwise (the stream's reason is traced). `reuse` is not used. A read
    // started while another is under way (a texture inside the file asking for its image) is
    // refused, so that a file naming itself cannot recurse without end.
    SgPointer<SgPixelData> ReadFile(SgByteStream& input, SgPixelData* reuse) override;

protected:
    // Loads the file the same way and reports the pixel data's level-0 size and layout, and
    // whether it has more than one level; the object is released again.
    std::optional<ImageHeader> ReadImageHeader(SgByteStream& input) override;

private:
    std::unique_ptr<SgStream> stream_;
    bool reading_ = false;
};
