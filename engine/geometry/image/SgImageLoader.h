#pragma once
// The one place through which the engine turns an image file name into pixel data and converts
// pixel data between layouts. One loader is current for the whole program.
//
// This plain loader reads only the engine's scene files holding pixel data and converts only
// between equal layouts; SgStandardImageLoader adds the image formats and the conversions.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object/SgPointer.h"
#include "engine/core/object/SgRefObject.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"

class SgImageReader;

class SgImageLoader : public SgRefObject {
public:
    // Read buffer of the image files the loader opens.
    static constexpr std::uint32_t kFileBufferSize = 10240;

    SgImageLoader();
    ~SgImageLoader() override;

    // The current loader. Never null: when none was set, a plain loader is made current on first
    // need.
    static SgImageLoader* GetCurrent();
    // Makes `loader` current (it gains a reference, the previous one is released); setting the
    // current loader again changes nothing; null leaves no loader current until the next
    // GetCurrent.
    static void SetCurrent(SgImageLoader* loader);

    // The name textures and blit sources open files by: a copy of `fileName` with "\" turned into
    // "/".
    static std::string PlatformFileName(std::string_view fileName);

    // Reads the header of an image file: the level-0 size, the layout the file would give and
    // whether it holds a mipmap chain. Readers are picked by the name's extension, in list order;
    // each accepting reader gets the freshly opened file, and a refusal passes the file to the next
    // accepting reader. False when no reader accepts the extension, the file cannot be opened (no
    // further reader is tried) or every accepting reader refuses it.
    virtual bool ReadHeader(std::string_view fileName, std::uint32_t& width, std::uint32_t& height,
                            SgPixelLayout& layout, bool& mipmapped);
    // Reads a whole image file the same way. `reuse` is pixel data a reader may refill instead of
    // making new (see SgImageReader::ReadFile). Null on failure, with the reason traced.
    virtual SgPointer<SgPixelData> ReadFile(std::string_view fileName, SgPixelData* reuse);

    // The plain loader converts only between equal layouts.
    virtual bool CanConvert(const SgPixelLayout& source, const SgPixelLayout& destination) const;
    // The plain loader: null unless `source` has the destination layout; then `reuse` when it is
    // the source; `reuse` overwritten with the source's levels and palette when it has the same
    // layout and level-0 size and no more levels than the source; else a copy of the source.
    virtual SgPointer<SgPixelData> Convert(SgPixelData& source, const SgPixelLayout& destination, SgPixelData* reuse,
                                           bool makeMipmaps);

    // The readers in the order they are asked (the plain loader: its scene-file reader).
    virtual std::vector<SgImageReader*> GetReaders() const;
    // The first reader that accepts `extension` (".jpg"), or null.
    SgImageReader* FindReader(std::string_view extension) const;
    // Adds a reader at the end of the list; false (the reader is deleted) for a loader without a
    // list, as the plain loader is.
    virtual bool AppendReader(std::unique_ptr<SgImageReader> reader);

private:
    // Walks the readers that accept the name's extension, opening the file for each, until `read`
    // succeeds on one. False when none did.
    template <class Read>
    bool ReadWithReaders(std::string_view fileName, Read&& read) const;

    std::unique_ptr<SgImageReader> sceneReader_;
};
