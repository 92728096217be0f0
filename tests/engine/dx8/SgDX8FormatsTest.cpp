/*
 * Checks how the DX8 layer translates between engine pixel layouts and device formats in both
 * directions. It also checks the index-to-device tables for framebuffer format, multisampling,
 * swap effect, presentation interval and device mode, plus depth-stencil bit counts and the choice
 * among a device's depth formats. Further tests cover the printable names of formats and result
 * codes and building the adapter list through the fake device backend. The pure table tests need
 * no device; the adapter-list test selects the fake backend and ends by selecting none.
 */
#include "engine/dx8/SgDX8Formats.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/dx8/SgDX8AdapterList.h"
#include "engine/dx8/SgDX8ErrorName.h"
#include "engine/dx8/SgDX8Loader.h"
#include "engine/dx8/SgDX8PixelFormat.h"
#include "platform/DebugOutput.h"
#include "platform/d3d8/D3D8Library.h"
#include "platform/d3d8/fake/FakeD3D8.h"

namespace sg_dx8_formats_test {

namespace {

using namespace platform::d3d8;

// Each row pairs a layout with the format it must map to, so layouts with no device match are
// expected to come back as D3DFMT_UNKNOWN.
TEST(SgDX8PixelFormat, EngineLayoutsMapToDeviceFormatsByKindAndSize) {
    struct Case {
        SgPixelLayout layout;
        D3DFORMAT format;
    };
    const Case cases[] = {
        {SgPixelLayout::FromMasks(0xE0, 0x1C, 0x03, 0, 8), D3DFMT_UNKNOWN},
        {SgPixelLayout::RGB565, D3DFMT_R5G6B5},
        {SgPixelLayout::FromMasks(0x7C00, 0x3E0, 0x1F, 0, 16), D3DFMT_X1R5G5B5},
        {SgPixelLayout::RGB24, D3DFMT_X8R8G8B8},
        {SgPixelLayout::XRGB32, D3DFMT_X8R8G8B8},
        {SgPixelLayout::FromMasks(0xF800, 0x7E0, 0x1F, 0x1, 16), D3DFMT_R5G6B5},  // no alpha left
        {SgPixelLayout::ARGB4444, D3DFMT_A4R4G4B4},
        {SgPixelLayout::ARGB1555, D3DFMT_A1R5G5B5},
        {SgPixelLayout::FromMasks(0xFF0000, 0xFF00, 0xFF, 0xFF, 24), D3DFMT_X8R8G8B8},
        {SgPixelLayout::RGBA32, D3DFMT_A8R8G8B8},
        {SgPixelLayout::PAL8, D3DFMT_P8},
        {SgPixelLayout::PALA8, D3DFMT_P8},
        {SgPixelLayout::FromFields(SgPixelLayout::kDXT1, 0, 0, 0, 0, 0), D3DFMT_DXT1},
        {SgPixelLayout::FromFields(SgPixelLayout::kDXT3, 0, 0, 0, 0, 0), D3DFMT_DXT3},
        {SgPixelLayout::FromFields(SgPixelLayout::kDXT5, 0, 0, 0, 0, 0), D3DFMT_DXT5},
        {SgPixelLayout::BUMP16, D3DFMT_V8U8},
        {SgPixelLayout::TwoChannel(0xFF, 0xFF00, 0, 32), D3DFMT_UNKNOWN},
        {SgPixelLayout::TwoChannel(0x1F, 0x3E0, 0xFC00, 16), D3DFMT_L6V5U5},
        {SgPixelLayout::BUMPLUMA32, D3DFMT_X8L8V8U8},
        {SgPixelLayout::FromFields(SgPixelLayout::kPacked24, 0, 0, 0, 0, 24), D3DFMT_UNKNOWN},
    };
    std::string debug;
    // Debug text is captured for the whole table and the previous sink is put back afterwards. The
    // final check compares the full captured text, so only one row may write the 24-bit warning,
    // and it must write it once.
    const auto previous = platform::SetDebugOutputSink([&](std::string_view text) { debug.append(text); });
    for (const Case& c : cases) {
        // A layout has no printable name, so failures are labelled with its kind and bit count.
        SCOPED_TRACE(testing::Message() << "kind " << c.layout.GetKind() << " bits " << c.layout.GetBitsPerPixel());
        EXPECT_EQ(SgDX8PixelFormat::ToD3D(c.layout), c.format);
    }
    platform::SetDebugOutputSink(previous);
    EXPECT_EQ(debug, "SgDX8PixelFormat> 24Bit ILLEGAL!\n");
}

// Reading back is not the inverse of the table above: A8R8G8B8 comes back as ARGB32 rather than
// RGBA32, and D24S8, a depth format, reads back as ARGB32 too.
TEST(SgDX8PixelFormat, DeviceFormatsReadBackAsEngineLayouts) {
    struct Case {
        D3DFORMAT format;
        SgPixelLayout layout;
    };
    const Case cases[] = {
        // Three bytes a pixel, so that row copies of a 24-bit back buffer stay inside it.
        {D3DFMT_R8G8B8, SgPixelLayout::FromMasks(0xFF0000, 0xFF00, 0xFF, 0, 24)},
        {D3DFMT_X8R8G8B8, SgPixelLayout::XRGB32},
        {D3DFMT_R5G6B5, SgPixelLayout::RGB565},
        {D3DFMT_X1R5G5B5, SgPixelLayout::FromMasks(0x7C00, 0x3E0, 0x1F, 0, 16)},
        {D3DFMT_A1R5G5B5, SgPixelLayout::ARGB1555},
        {D3DFMT_A4R4G4B4, SgPixelLayout::ARGB4444},
        {D3DFMT_P8, SgPixelLayout::PAL8},
        {D3DFMT_V8U8, SgPixelLayout::BUMP16},
        {D3DFMT_L6V5U5, SgPixelLayout::TwoChannel(0x1F, 0x3E0, 0xFC00, 16)},
        {D3DFMT_X8L8V8U8, SgPixelLayout::BUMPLUMA32},
        {D3DFMT_DXT3, SgPixelLayout::FromFields(SgPixelLayout::kDXT3, 0, 0, 0, 0, 0)},
        {D3DFMT_A8R8G8B8, SgPixelLayout::ARGB32},
        {D3DFMT_D24S8, SgPixelLayout::ARGB32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SgDX8Formats::GetFormatName(c.format));
        SgPixelLayout layout;
        SgDX8PixelFormat::FromD3D(layout, c.format);
        EXPECT_TRUE(layout == c.layout);
        // Constructing from a format must give the same layout as FromD3D into an existing layout.
        EXPECT_TRUE(SgDX8PixelFormat(c.format).GetLayout() == c.layout);
    }
}

TEST(SgDX8Formats, EnumerationsMapToDeviceValues) {
    // Index 0 and anything past the last entry (11) give D3DFMT_UNKNOWN.
    EXPECT_EQ(SgDX8Formats::FramebufferFormat(0), D3DFMT_UNKNOWN);
    EXPECT_EQ(SgDX8Formats::FramebufferFormat(1), D3DFMT_R8G8B8);
    EXPECT_EQ(SgDX8Formats::FramebufferFormat(2), D3DFMT_A8R8G8B8);
    EXPECT_EQ(SgDX8Formats::FramebufferFormat(11), D3DFMT_X4R4G4B4);
    EXPECT_EQ(SgDX8Formats::FramebufferFormat(12), D3DFMT_UNKNOWN);

    // Pairs of index and expected type: 1 and anything above 16 give 0, while 2 to 16 pass through
    // unchanged.
    const std::uint32_t samples[][2] = {{0, 0}, {1, 0}, {2, 2}, {3, 3}, {16, 16}, {17, 0}};
    for (const auto& s : samples) {
        EXPECT_EQ(SgDX8Formats::MultiSampleType(s[0]), s[1]) << s[0];
    }
    // Triples of two inputs and the expected effect: index 0, index 5 and any non-zero second
    // input other than the pair (3, 1) fall back to 1.
    const std::uint32_t swaps[][3] = {{0, 0, 1}, {1, 0, 1}, {2, 0, 2}, {3, 1, 3},
                                      {4, 0, 4}, {5, 0, 1}, {2, 2, 1}, {4, 7, 1}};
    for (const auto& s : swaps) {
        EXPECT_EQ(SgDX8Formats::SwapEffect(s[0], s[1]), s[2]) << s[0] << " " << s[1];
    }
    // Index 0 gives the high-bit value, 1 to 4 give 1, 2, 4 and 8, and anything past 4 gives 0.
    const std::uint32_t intervals[][2] = {{0, 0x80000000u}, {1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 0}};
    for (const auto& i : intervals) {
        EXPECT_EQ(SgDX8Formats::PresentationInterval(i[0]), i[1]) << i[0];
    }
    // Triples of index, device type and behaviour flags; index 4 differs from index 3 only in its
    // device type.
    const std::uint32_t modes[][3] = {{0, 1, 0x50}, {1, 1, 0x40}, {2, 1, 0x80}, {3, 1, 0x20}, {4, 2, 0x20}};
    for (const auto& m : modes) {
        D3DDEVTYPE type{};
        std::uint32_t behaviour = 0;
        ASSERT_TRUE(SgDX8Formats::DeviceMode(m[0], type, behaviour));
        EXPECT_EQ(type, m[1]);
        EXPECT_EQ(behaviour, m[2]);
    }
    D3DDEVTYPE type{};
    std::uint32_t behaviour = 0;
    // Past the last mode the call reports failure.
    EXPECT_FALSE(SgDX8Formats::DeviceMode(5, type, behaviour));
}

TEST(SgDX8Formats, DepthStencilBitsAndChoice) {
    const std::uint32_t bits[][3] = {{D3DFMT_D16_LOCKABLE, 16, 0}, {D3DFMT_D16, 16, 0},    {D3DFMT_D32, 32, 0},
                                     {D3DFMT_D15S1, 15, 1},        {D3DFMT_D24S8, 24, 8},  {D3DFMT_D24X8, 24, 0},
                                     {D3DFMT_D24X4S4, 24, 4},      {D3DFMT_X8R8G8B8, 0, 0}};
    for (const auto& b : bits) {
        // Starting at 99 shows that both outputs are written even for a colour format, which
        // yields 0 and 0.
        std::uint32_t depth = 99;
        std::uint32_t stencil = 99;
        SgDX8Formats::GetDepthStencilBits(static_cast<D3DFORMAT>(b[0]), depth, stencil);
        EXPECT_EQ(depth, b[1]) << b[0];
        EXPECT_EQ(stencil, b[2]) << b[0];
    }

    // One device with two adapter formats, each listing the depth-stencil formats allowed with it.
    SgDX8AdapterList::DeviceDescription device;
    SgDX8AdapterList::FormatEntry entry;
    entry.format = D3DFMT_X8R8G8B8;
    entry.depthStencilFormats = {D3DFMT_D16, D3DFMT_D24S8};
    device.formats.push_back(entry);
    entry.format = D3DFMT_R5G6B5;
    entry.depthStencilFormats = {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8};
    device.formats.push_back(entry);

    struct Case {
        D3DFORMAT adapter;
        std::uint32_t framebufferBits;
        std::uint32_t wish;
        D3DFORMAT chosen;
    };
    // Traced from the rows: with X8R8G8B8 a wish for 1 stencil bit still gets D16 rather than
    // D24S8. On R5G6B5, 16/2 skips D15S1 (too little stencil) for D24S8, and 32/0 gets D24X8. An
    // adapter format the device does not list yields D3DFMT_UNKNOWN.
    const Case cases[] = {
        // 32/0 wanted: D16 (16 away, no stencil) stays; D24S8 is nearer in depth but has stencil.
        {D3DFMT_X8R8G8B8, 32, 0, D3DFMT_D16},     {D3DFMT_X8R8G8B8, 32, 8, D3DFMT_D24S8},
        {D3DFMT_X8R8G8B8, 32, 1, D3DFMT_D16},     {D3DFMT_R5G6B5, 16, 1, D3DFMT_D15S1},
        {D3DFMT_R5G6B5, 32, 0, D3DFMT_D24X8},     {D3DFMT_R5G6B5, 16, 2, D3DFMT_D24S8},
        {D3DFMT_A8R8G8B8, 32, 0, D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SgDX8Formats::ChooseDepthStencil(device, c.adapter, c.framebufferBits, c.wish), c.chosen)
            << SgDX8Formats::GetFormatName(c.adapter) << " " << c.framebufferBits << " " << c.wish;
    }
}

TEST(SgDX8Formats, NamesOfFormatsAndResults) {
    EXPECT_STREQ(SgDX8Formats::GetFormatName(D3DFMT_A8R8G8B8), "D3DFMT_A8R8G8B8");
    EXPECT_STREQ(SgDX8Formats::GetFormatName(D3DFMT_D24S8), "D3DFMT_D24S8");
    EXPECT_STREQ(SgDX8Formats::GetFormatName(D3DFMT_DXT5), "D3DFMT_DXT5");
    EXPECT_STREQ(SgDX8Formats::GetFormatName(D3DFMT_INDEX16), "D3DFMT_INDEX16");
    // A value with no name falls back to the unknown format's name rather than to null.
    EXPECT_STREQ(SgDX8Formats::GetFormatName(static_cast<D3DFORMAT>(31)), "D3DFMT_UNKNOWN");

    // Values between the named results, and zero, must not be given a neighbour's name.
    const std::pair<std::uint32_t, const char*> results[] = {
        {0x80004005, "E_FAIL"},
        {0x8007000E, "E_OUTOFMEMORY"},
        {0x80070057, "E_INVALIDARG"},
        {0x8876017C, "D3DERR_OUTOFVIDEOMEMORY"},
        {0x88760818, "D3DERR_WRONGTEXTUREFORMAT"},
        {0x8876081F, "D3DERR_UNSUPPORTEDFACTORVALUE"},
        {0x88760821, "D3DERR_CONFLICTINGRENDERSTATE"},
        {0x88760826, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
        {0x88760827, "D3DERR_DRIVERINTERNALERROR"},
        {0x88760868, "D3DERR_DEVICELOST"},
        {0x88760869, "D3DERR_DEVICENOTRESET"},
        {0x8876086C, "D3DERR_INVALIDCALL"},
        {0, "UNKNOWN!"},
        {0x88760820, "UNKNOWN!"},
        {0x88760823, "UNKNOWN!"},
        {0x88760824, "UNKNOWN!"},
        {0x88760825, "UNKNOWN!"},
    };
    for (const auto& [code, name] : results) {
        // The codes are written unsigned for readability; results with the high bit set are
        // negative as int32.
        EXPECT_STREQ(GetD3DErrorName(static_cast<std::int32_t>(code)), name) << std::hex << code;
    }
}

TEST(SgDX8AdapterList, ModesAreGroupedAndDeviceFormatsDescribed) {
    fake::ResetFake();
    fake::FakeAdapter& a = fake::Script().adapters[0];
    a.modes = {{640, 480, 60, D3DFMT_X8R8G8B8},
               {640, 480, 0, D3DFMT_X8R8G8B8},
               {640, 480, 75, D3DFMT_X8R8G8B8},
               {640, 480, 60, D3DFMT_X8R8G8B8},
               {800, 600, 60, D3DFMT_R5G6B5}};
    a.refCaps.Caps2 = 0;    // the reference device cannot render windowed
    SgDX8Loader::Unload();  // the library is kept once loaded
    platform::d3d8::SelectBackend(&fake::FakeBackend());
    {
        std::unique_ptr<SgDX8AdapterList> list = SgDX8AdapterList::Create();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetAdapterCount(), 1u);
        const SgDX8AdapterList::Adapter& adapter = *list->GetAdapter(0);
        EXPECT_EQ(adapter.description, "Fake Adapter");
        // The width comes from the fake's default desktop mode.
        EXPECT_EQ(adapter.desktop.Width, 1024u);
        ASSERT_EQ(adapter.modes.size(), 2u);
        EXPECT_EQ(adapter.modes[0].refreshRates, (std::vector<std::uint32_t>{60, 75}));
        EXPECT_EQ(adapter.modes[1].format, D3DFMT_R5G6B5);
        EXPECT_EQ(list->GetAdapter(1), nullptr);

        const SgDX8AdapterList::FormatEntry* x8 = adapter.hal.FindFormat(D3DFMT_X8R8G8B8);
        ASSERT_NE(x8, nullptr);
        EXPECT_TRUE(x8->fullScreen);
        EXPECT_TRUE(x8->windowed);
        // Framebuffer and depth-stencil formats are listed in the order the checks expect.
        EXPECT_EQ(x8->framebufferFormats, (std::vector<D3DFORMAT>{D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}));
        EXPECT_EQ(x8->depthStencilFormats, (std::vector<D3DFORMAT>{D3DFMT_D16, D3DFMT_D24S8}));
        const SgDX8AdapterList::FormatEntry* r5 = adapter.hal.FindFormat(D3DFMT_R5G6B5);
        ASSERT_NE(r5, nullptr);
        EXPECT_TRUE(r5->fullScreen);
        EXPECT_FALSE(r5->windowed);  // not the desktop format
        // With Caps2 cleared above, the reference device's desktop format is not usable windowed.
        EXPECT_FALSE(adapter.ref.FindFormat(D3DFMT_X8R8G8B8)->windowed);
    }
    // The temporary object is gone again.
    EXPECT_EQ(fake::LiveObjectCount(), 0);
    // A library that will not load makes Create return null; Unload is needed first so the refusal
    // is seen.
    fake::Script().loadable = false;
    SgDX8Loader::Unload();
    platform::d3d8::SelectBackend(&fake::FakeBackend());
    EXPECT_EQ(SgDX8AdapterList::Create(), nullptr);
    // Later tests must select their own backend.
    platform::d3d8::SelectBackend(nullptr);
}

}  // namespace

}  // namespace sg_dx8_formats_test
