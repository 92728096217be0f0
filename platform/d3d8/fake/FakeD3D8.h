#pragma once
// The recording backend of the device layer: keeps every resource in memory, draws nothing, logs
// every call with its arguments and answers as a script says. Unit tests of the renderer select it
// with SelectBackend(&fake::FakeBackend()) and read the log.
//
// Log lines are "Name(arg, arg, ...)" with numbers in decimal, resources as "#n" (their creation
// number; "#0" for null) and floats with up to 6 significant digits; resource calls are logged as
// "Name(#n)".

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Library.h"

namespace platform::d3d8::fake {

struct FakeAdapter {
    std::string description = "Fake Adapter";
    D3DDISPLAYMODE desktop{1024, 768, 60, D3DFMT_X8R8G8B8};
    // Enumerated modes (EnumAdapterModes order).
    std::vector<D3DDISPLAYMODE> modes{{640, 480, 60, D3DFMT_X8R8G8B8},
                                      {640, 480, 75, D3DFMT_X8R8G8B8},
                                      {1024, 768, 60, D3DFMT_X8R8G8B8},
                                      {640, 480, 60, D3DFMT_R5G6B5}};
    // Capabilities of each device type; a type whose `has...` is false cannot be queried.
    bool hasHal = true;
    bool hasRef = true;
    D3DCAPS8 halCaps = DefaultCaps(D3DDEVTYPE_HAL);
    D3DCAPS8 refCaps = DefaultCaps(D3DDEVTYPE_REF);
    // Back-buffer formats accepted for each display format (CheckDeviceType).
    std::vector<D3DFORMAT> backBufferFormats{D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5};
    // Depth formats accepted (CheckDeviceFormat with DEPTHSTENCIL usage, CheckDepthStencilMatch), in this order.
    std::vector<D3DFORMAT> depthFormats{D3DFMT_D16, D3DFMT_D24S8};
    // Texture formats (resource type 3) and render-target formats.
    std::vector<D3DFORMAT> textureFormats{D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
                                          D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,
                                          D3DFMT_DXT1,     D3DFMT_DXT3,     D3DFMT_DXT5};
    std::vector<D3DFORMAT> renderTargetFormats{D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    bool cubeTextures = true;
    // Highest multisample type accepted (NONE: none).
    std::uint32_t maxMultiSample = 0;

    static D3DCAPS8 DefaultCaps(D3DDEVTYPE type);
};

struct FakeScript {
    bool loadable = true;      // LoadLibraryA finds the library
    bool hasEntry = true;      // GetProcAddress finds Direct3DCreate8
    bool createFails = false;  // Direct3DCreate8 answers null
    std::vector<FakeAdapter> adapters{FakeAdapter{}};
    // CreateDevice fails for behaviour flags that contain any of these bits...
    std::uint32_t refusedBehaviourBits = 0;
    // ...and for these device types.
    bool refuseHal = false;
    bool refuseRef = false;
    // A back-buffer count above this fails CreateDevice after lowering the count to it.
    std::uint32_t maxBackBufferCount = 3;
    // TestCooperativeLevel answers these in order, then D3D_OK.
    std::vector<HRESULT> cooperativeLevel;
    // Reset answers these in order, then D3D_OK.
    std::vector<HRESULT> resetResults;
    // Bytes after each row of uncompressed textures, image surfaces and the back buffer, so that
    // callers must step by the locked pitch.
    std::uint32_t rowPadding = 0;
    // A call named here fails once with E_FAIL (the first matching call consumes the entry).
    std::vector<std::string> failOnce;
};

// What the device was asked to do since the last ResetFake, whether or not the log is kept as text.
struct CallCounts {
    std::uint64_t calls = 0;       // every call the log would have a line for
    std::uint64_t draws = 0;       // DrawPrimitive and DrawIndexedPrimitive calls
    std::uint64_t primitives = 0;  // the primitives those calls asked for
};

// The process-wide script, log and counts; ResetFake puts them back to their starting state (the
// log kept as text).
FakeScript& Script();
std::vector<std::string>& Log();
void ResetFake();
const CallCounts& Counts();
// Whether calls are logged as text. Off, calls are only counted: benchmarks that compare CPU work
// on this device turn it off while they time, where formatting every call would be most of the
// work.
void SetTextLog(bool on);
// Lines of the log that start with `prefix` (a call name, say), in order.
std::vector<std::string> LogLines(const std::string& prefix);

// Objects of the fake alive now (devices, Direct3D objects, resources): 0 after a clean teardown.
int LiveObjectCount();

const Backend& FakeBackend();

}  // namespace platform::d3d8::fake
