/*
 * Declares the numeric codes, enumerations, flag bits and plain records that the renderer's device
 * layer exchanges with its callers, plus five helpers that size surfaces and vertices. Result
 * codes are signed 32-bit values, and the sign alone separates success from failure. The usage,
 * lock, clear and creation flags are single bits meant to be OR-ed together. The records are value
 * types whose member initialisers give usable defaults, such as an identity matrix and a 0-to-1
 * depth range. DeviceCore indexes its state tables directly by render-state and stage-state
 * numbers, so those values double as array indices bounded by the two count constants.
 */
#pragma once
// Values and records of the Direct3D 8 device interface, as far as the renderer uses them. The
// numbers are those the renderer's callers and stored settings rely on; everything else of that
// interface is left out.

#include <cstdint>

namespace platform {
// Only forward-declared: WindowHandle is a plain pointer to it, so this header needs no definition
// of the window type.
class Window;
}

namespace platform::d3d8 {

using HRESULT = std::int32_t;
using WindowHandle = platform::Window*;

// Converts a 32-bit code to the signed result type. Codes with the top bit set, such as
// 0x80004005, become negative and so count as failures in Succeeded and Failed. The conversion
// wraps modulo 2^32, which C++20 defines.
constexpr HRESULT MakeResult(std::uint32_t code) { return static_cast<HRESULT>(code); }
// Success and failure are decided by the sign only, so any non-negative code passes Succeeded, not
// just D3D_OK.
inline constexpr bool Succeeded(HRESULT result) { return result >= 0; }
inline constexpr bool Failed(HRESULT result) { return result < 0; }

inline constexpr HRESULT D3D_OK = 0;
// Every error code below has its top bit set, which makes it negative after MakeResult.
inline constexpr HRESULT E_FAIL = MakeResult(0x80004005);
inline constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057);
inline constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeResult(0x8876017C);
inline constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeResult(0x88760818);
inline constexpr HRESULT D3DERR_NOTFOUND = MakeResult(0x88760866);
inline constexpr HRESULT D3DERR_DEVICELOST = MakeResult(0x88760868);
inline constexpr HRESULT D3DERR_DEVICENOTRESET = MakeResult(0x88760869);
inline constexpr HRESULT D3DERR_NOTAVAILABLE = MakeResult(0x8876086A);
inline constexpr HRESULT D3DERR_INVALIDDEVICE = MakeResult(0x8876086B);
inline constexpr HRESULT D3DERR_INVALIDCALL = MakeResult(0x8876086C);

inline constexpr std::uint32_t D3D_SDK_VERSION = 220;

// Packs four characters into one value, with the first character in the lowest byte and the last
// in the highest. Each char goes through unsigned char first, so characters above 0x7F do not
// sign-extend into the upper bytes.
constexpr std::uint32_t MakeFourCC(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// The enumerators are the interface's own numbers, not a dense range, so a format cannot serve as
// an array index. The four-character-code formats are built by MakeFourCC and have a non-zero top
// byte, far above the small numbered ones.
enum D3DFORMAT : std::uint32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_R3G3B2 = 27,
    D3DFMT_A8 = 28,
    D3DFMT_A8R3G3B2 = 29,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_A8P8 = 40,
    D3DFMT_P8 = 41,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_A4L4 = 52,
    D3DFMT_V8U8 = 60,
    D3DFMT_L6V5U5 = 61,
    D3DFMT_X8L8V8U8 = 62,
    D3DFMT_Q8W8V8U8 = 63,
    D3DFMT_V16U16 = 64,
    D3DFMT_W11V11U10 = 65,
    D3DFMT_UYVY = MakeFourCC('U', 'Y', 'V', 'Y'),
    D3DFMT_YUY2 = MakeFourCC('Y', 'U', 'Y', '2'),
    D3DFMT_DXT1 = MakeFourCC('D', 'X', 'T', '1'),
    D3DFMT_DXT2 = MakeFourCC('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = MakeFourCC('D', 'X', 'T', '3'),
    D3DFMT_DXT4 = MakeFourCC('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = MakeFourCC('D', 'X', 'T', '5'),
    // D3DFMT_D16 is listed after D3DFMT_D24S8 and has the larger number, so the order of this list
    // says nothing about numeric order.
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D16 = 80,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    // These pseudo-formats describe buffers rather than pixels; the vertex and index buffer
    // description records default to them.
    D3DFMT_VERTEXDATA = 100,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
};

enum D3DDEVTYPE : std::uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };

// Device-creation behaviour flags.
inline constexpr std::uint32_t D3DCREATE_FPU_PRESERVE = 0x02;
inline constexpr std::uint32_t D3DCREATE_MULTITHREADED = 0x04;
inline constexpr std::uint32_t D3DCREATE_PUREDEVICE = 0x10;
// The three vertex-processing flags are separate bits, and a creation call picks one of them.
inline constexpr std::uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr std::uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
inline constexpr std::uint32_t D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

inline constexpr std::uint32_t D3DENUM_NO_WHQL_LEVEL = 0x02;

// Only no multisampling and the 2- and 16-sample counts are named; each enumerator value equals
// its sample count.
enum D3DMULTISAMPLE_TYPE : std::uint32_t {
    D3DMULTISAMPLE_NONE = 0,
    D3DMULTISAMPLE_2_SAMPLES = 2,
    D3DMULTISAMPLE_16_SAMPLES = 16
};

enum D3DSWAPEFFECT : std::uint32_t {
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
    D3DSWAPEFFECT_COPY_VSYNC = 4
};

// Presentation intervals are bit flags, one bit per interval (ONE = 1, TWO = 2, THREE = 4, FOUR =
// 8), so several can be OR-ed into the PresentationIntervals capability mask. IMMEDIATE uses the
// top bit and DEFAULT is zero.
inline constexpr std::uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0;
inline constexpr std::uint32_t D3DPRESENT_INTERVAL_ONE = 1;
inline constexpr std::uint32_t D3DPRESENT_INTERVAL_TWO = 2;
inline constexpr std::uint32_t D3DPRESENT_INTERVAL_THREE = 4;
inline constexpr std::uint32_t D3DPRESENT_INTERVAL_FOUR = 8;
inline constexpr std::uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
inline constexpr std::uint32_t D3DPRESENT_RATE_UNLIMITED = 0x7FFFFFFF;
inline constexpr std::uint32_t D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;

enum D3DRESOURCETYPE : std::uint32_t {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

enum D3DPOOL : std::uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };

// Usage bits combine by OR; a usage of 0 means none of them, which is how image surfaces are
// created.
inline constexpr std::uint32_t D3DUSAGE_RENDERTARGET = 0x1;
inline constexpr std::uint32_t D3DUSAGE_DEPTHSTENCIL = 0x2;
inline constexpr std::uint32_t D3DUSAGE_WRITEONLY = 0x8;
inline constexpr std::uint32_t D3DUSAGE_SOFTWAREPROCESSING = 0x10;
inline constexpr std::uint32_t D3DUSAGE_DYNAMIC = 0x200;

inline constexpr std::uint32_t D3DLOCK_READONLY = 0x10;
inline constexpr std::uint32_t D3DLOCK_NOOVERWRITE = 0x1000;
inline constexpr std::uint32_t D3DLOCK_DISCARD = 0x2000;

// Clear flags pick which buffers a clear touches and may be combined, e.g. TARGET | ZBUFFER = 0x3.
inline constexpr std::uint32_t D3DCLEAR_TARGET = 0x1;
inline constexpr std::uint32_t D3DCLEAR_ZBUFFER = 0x2;
inline constexpr std::uint32_t D3DCLEAR_STENCIL = 0x4;

// Only the slots the device stores by name are listed; further world matrices and texture stages
// beyond 0 come from the two helpers below.
enum D3DTRANSFORMSTATETYPE : std::uint32_t {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_WORLD = 256,
};
// World matrix n is slot 256 + n, so D3DTS_WORLDMATRIX(0) equals D3DTS_WORLD.
// D3DTS_WORLDMATRIX(255) is slot 511, the last one DeviceCore::SetTransform accepts.
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLDMATRIX(std::uint32_t n) {
    return static_cast<D3DTRANSFORMSTATETYPE>(256 + n);
}
// The texture matrix of stage n is slot 16 + n, so stage 3 gives 19. With kMaxTextureStages at 8,
// the valid slots are 16 to 23.
constexpr D3DTRANSFORMSTATETYPE D3DTS_TEXTURE(std::uint32_t n) { return static_cast<D3DTRANSFORMSTATETYPE>(16 + n); }

enum D3DPRIMITIVETYPE : std::uint32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// Only the first and last face are named; the six faces are numbered 0 to 5.
enum D3DCUBEMAP_FACES : std::uint32_t { D3DCUBEMAP_FACE_POSITIVE_X = 0, D3DCUBEMAP_FACE_NEGATIVE_Z = 5 };

// Flexible vertex format bits.
inline constexpr std::uint32_t D3DFVF_XYZ = 0x002;
inline constexpr std::uint32_t D3DFVF_XYZRHW = 0x004;
inline constexpr std::uint32_t D3DFVF_XYZB1 = 0x006;
inline constexpr std::uint32_t D3DFVF_XYZB2 = 0x008;
inline constexpr std::uint32_t D3DFVF_XYZB3 = 0x00A;
// The position field is a 3-bit value, not a set of flags. XYZB1 (0x006) has the same bits as XYZ
// | XYZRHW, so positions must be compared after masking, never tested bit by bit.
inline constexpr std::uint32_t D3DFVF_POSITION_MASK = 0x00E;
inline constexpr std::uint32_t D3DFVF_NORMAL = 0x010;
inline constexpr std::uint32_t D3DFVF_DIFFUSE = 0x040;
inline constexpr std::uint32_t D3DFVF_SPECULAR = 0x080;
// The texture-coordinate set count lives in bits 8 to 11; read it as (fvf & D3DFVF_TEXCOUNT_MASK)
// >> D3DFVF_TEXCOUNT_SHIFT.
inline constexpr std::uint32_t D3DFVF_TEXCOUNT_MASK = 0xF00;
inline constexpr std::uint32_t D3DFVF_TEXCOUNT_SHIFT = 8;
// Builds the count field: D3DFVF_TEX(2) is 2 << 8 = 0x200, the same as D3DFVF_TEX2. Counts above
// 15 spill past the mask.
constexpr std::uint32_t D3DFVF_TEX(std::uint32_t count) { return count << D3DFVF_TEXCOUNT_SHIFT; }
inline constexpr std::uint32_t D3DFVF_TEX1 = 0x100;
inline constexpr std::uint32_t D3DFVF_TEX2 = 0x200;

// --- Render states -------------------------------------------------------------------------------
enum D3DRENDERSTATETYPE : std::uint32_t {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_LINEPATTERN = 10,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_ZVISIBLE = 30,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_EDGEANTIALIAS = 40,
    D3DRS_ZBIAS = 47,
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_WRAP0 = 128,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_VERTEXBLEND = 151,
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_SOFTWAREVERTEXPROCESSING = 153,
    D3DRS_POINTSIZE = 154,
    D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MULTISAMPLEMASK = 162,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171,
};
// Size of the render-state table: any state number from 0 to 255 can be stored, named or not, and
// the device's get and set calls reject numbers from 256 up. The highest named state,
// D3DRS_BLENDOP at 171, fits inside.
inline constexpr std::uint32_t kRenderStateCount = 256;

// RestoreDefaults forces ZENABLE to D3DZB_FALSE when no depth target is bound.
enum D3DZBUFFERTYPE : std::uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
enum D3DFILLMODE : std::uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE : std::uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
enum D3DCULL : std::uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DCMPFUNC : std::uint32_t {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8
};
enum D3DBLEND : std::uint32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11
};
enum D3DSTENCILOP : std::uint32_t {
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5,
    D3DSTENCILOP_INVERT = 6,
    D3DSTENCILOP_INCR = 7,
    D3DSTENCILOP_DECR = 8
};
enum D3DFOGMODE : std::uint32_t { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
enum D3DMATERIALCOLORSOURCE : std::uint32_t { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };

// --- Texture-stage states -----------------------------------------------------------------------
enum D3DTEXTURESTAGESTATETYPE : std::uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_BUMPENVMAT00 = 7,
    D3DTSS_BUMPENVMAT01 = 8,
    D3DTSS_BUMPENVMAT10 = 9,
    D3DTSS_BUMPENVMAT11 = 10,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_BORDERCOLOR = 15,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    D3DTSS_MIPMAPLODBIAS = 19,
    D3DTSS_MAXMIPLEVEL = 20,
    D3DTSS_MAXANISOTROPY = 21,
    D3DTSS_BUMPENVLSCALE = 22,
    D3DTSS_BUMPENVLOFFSET = 23,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_ADDRESSW = 25,
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
};
// This is one past D3DTSS_RESULTARG (28), so each stage's table is indexed by the state number
// itself. Slots 0 and 12 exist but have no name here.
inline constexpr std::uint32_t kStageStateCount = 29;
// The same stage limit bounds SetTexture, the stage-state calls and the texture transform slots.
inline constexpr std::uint32_t kMaxTextureStages = 8;

enum D3DTEXTUREOP : std::uint32_t {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BUMPENVMAP = 22,
    D3DTOP_BUMPENVMAPLUMINANCE = 23,
};
// A texture argument's source sits in the bits selected by D3DTA_SELECTMASK.
inline constexpr std::uint32_t D3DTA_DIFFUSE = 0;
inline constexpr std::uint32_t D3DTA_CURRENT = 1;
inline constexpr std::uint32_t D3DTA_TEXTURE = 2;
inline constexpr std::uint32_t D3DTA_TFACTOR = 3;
inline constexpr std::uint32_t D3DTA_SELECTMASK = 0xF;
// Coordinate-generation modes occupy bits 16 and up of a TEXCOORDINDEX value and are OR-ed with
// the coordinate-set index in the low bits. PASSTHRU is zero, so a plain index uses the vertex's
// own coordinates.
inline constexpr std::uint32_t D3DTSS_TCI_PASSTHRU = 0x00000;
inline constexpr std::uint32_t D3DTSS_TCI_CAMERASPACENORMAL = 0x10000;
inline constexpr std::uint32_t D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000;
inline constexpr std::uint32_t D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000;
enum D3DTEXTUREADDRESS : std::uint32_t { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3 };
enum D3DTEXTUREFILTERTYPE : std::uint32_t { D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2 };
// Texture-transform flags are a component count, optionally OR-ed with PROJECTED, e.g. COUNT3 |
// PROJECTED = 0x103.
inline constexpr std::uint32_t D3DTTFF_DISABLE = 0;
inline constexpr std::uint32_t D3DTTFF_COUNT2 = 2;
inline constexpr std::uint32_t D3DTTFF_COUNT3 = 3;
inline constexpr std::uint32_t D3DTTFF_PROJECTED = 0x100;

// --- Capability bits ----------------------------------------------------------------------------
inline constexpr std::uint32_t D3DCAPS2_CANRENDERWINDOWED = 0x00080000;
inline constexpr std::uint32_t D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
inline constexpr std::uint32_t D3DDEVCAPS_PUREDEVICE = 0x00100000;
// Each group is tested against its own D3DCAPS8 field (RasterCaps, TextureCaps,
// TextureAddressCaps, TextureOpCaps). The same bit means different things in different fields: 0x1
// is DITHER in RasterCaps but PERSPECTIVE in TextureCaps.
inline constexpr std::uint32_t D3DPRASTERCAPS_DITHER = 0x00000001;
inline constexpr std::uint32_t D3DPRASTERCAPS_ZTEST = 0x00000010;
inline constexpr std::uint32_t D3DPRASTERCAPS_FOGVERTEX = 0x00000080;
inline constexpr std::uint32_t D3DPRASTERCAPS_FOGTABLE = 0x00000100;
inline constexpr std::uint32_t D3DPRASTERCAPS_FOGRANGE = 0x00010000;
inline constexpr std::uint32_t D3DPRASTERCAPS_WBUFFER = 0x00040000;
inline constexpr std::uint32_t D3DPTEXTURECAPS_PERSPECTIVE = 0x00000001;
inline constexpr std::uint32_t D3DPTEXTURECAPS_POW2 = 0x00000002;
inline constexpr std::uint32_t D3DPTEXTURECAPS_ALPHA = 0x00000004;
inline constexpr std::uint32_t D3DPTEXTURECAPS_SQUAREONLY = 0x00000020;
inline constexpr std::uint32_t D3DPTEXTURECAPS_PROJECTED = 0x00000400;
inline constexpr std::uint32_t D3DPTEXTURECAPS_CUBEMAP = 0x00000800;
inline constexpr std::uint32_t D3DPTEXTURECAPS_MIPMAP = 0x00004000;
inline constexpr std::uint32_t D3DPTEXTURECAPS_MIPCUBEMAP = 0x00010000;
inline constexpr std::uint32_t D3DPTADDRESSCAPS_WRAP = 0x1;
inline constexpr std::uint32_t D3DPTADDRESSCAPS_MIRROR = 0x2;
inline constexpr std::uint32_t D3DPTADDRESSCAPS_CLAMP = 0x4;
inline constexpr std::uint32_t D3DPTADDRESSCAPS_INDEPENDENTUV = 0x10;
inline constexpr std::uint32_t D3DTEXOPCAPS_BUMPENVMAP = 0x00200000;
inline constexpr std::uint32_t D3DTEXOPCAPS_BUMPENVMAPLUMINANCE = 0x00400000;

// --- Records ------------------------------------------------------------------------------------
struct RECT {
    // Edges are stored as given. The copy code treats right and bottom as exclusive, so width is
    // right - left.
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct POINT {
    std::int32_t x = 0, y = 0;
};

struct D3DDISPLAYMODE {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t RefreshRate = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
};

// The name buffers are fixed at 512 bytes and zero-filled by default.
struct D3DADAPTER_IDENTIFIER8 {
    char Driver[512] = {};
    char Description[512] = {};
    std::uint32_t VendorId = 0;
    std::uint32_t DeviceId = 0;
};

// Every capability mask and limit defaults to zero, meaning nothing is supported, so the record
// must be filled in before its bits are tested. Only DeviceType starts non-zero.
struct D3DCAPS8 {
    D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
    std::uint32_t AdapterOrdinal = 0;
    std::uint32_t Caps = 0;
    std::uint32_t Caps2 = 0;
    std::uint32_t PresentationIntervals = 0;
    std::uint32_t DevCaps = 0;
    std::uint32_t RasterCaps = 0;
    std::uint32_t ZCmpCaps = 0;
    std::uint32_t SrcBlendCaps = 0;
    std::uint32_t DestBlendCaps = 0;
    std::uint32_t AlphaCmpCaps = 0;
    std::uint32_t TextureCaps = 0;
    std::uint32_t TextureFilterCaps = 0;
    std::uint32_t CubeTextureFilterCaps = 0;
    std::uint32_t TextureAddressCaps = 0;
    std::uint32_t MaxTextureWidth = 0;
    std::uint32_t MaxTextureHeight = 0;
    std::uint32_t StencilCaps = 0;
    std::uint32_t TextureOpCaps = 0;
    std::uint32_t MaxTextureBlendStages = 0;
    std::uint32_t MaxSimultaneousTextures = 0;
    std::uint32_t MaxActiveLights = 0;
    std::uint32_t MaxVertexBlendMatrices = 0;
    std::uint32_t MaxPrimitiveCount = 0;
    std::uint32_t MaxVertexIndex = 0;
};

// Windowed and EnableAutoDepthStencil are integer booleans where any non-zero value means yes.
// With EnableAutoDepthStencil set, DeviceCore makes the depth buffer in AutoDepthStencilFormat at
// the back buffer's size.
struct D3DPRESENT_PARAMETERS {
    std::uint32_t BackBufferWidth = 0;
    std::uint32_t BackBufferHeight = 0;
    D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
    std::uint32_t BackBufferCount = 0;
    D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
    // The default of 0 matches none of the named swap effects.
    D3DSWAPEFFECT SwapEffect = static_cast<D3DSWAPEFFECT>(0);
    WindowHandle hDeviceWindow = nullptr;
    std::int32_t Windowed = 0;
    std::int32_t EnableAutoDepthStencil = 0;
    D3DFORMAT AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    std::uint32_t Flags = 0;
    std::uint32_t FullScreen_RefreshRateInHz = 0;
    std::uint32_t FullScreen_PresentationInterval = 0;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE Type = D3DRTYPE_SURFACE;
    std::uint32_t Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    std::uint32_t Size = 0;
    D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
};

struct D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format = D3DFMT_VERTEXDATA;
    D3DRESOURCETYPE Type = D3DRTYPE_VERTEXBUFFER;
    std::uint32_t Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    std::uint32_t Size = 0;
    std::uint32_t FVF = 0;
};

struct D3DINDEXBUFFER_DESC {
    D3DFORMAT Format = D3DFMT_INDEX16;
    D3DRESOURCETYPE Type = D3DRTYPE_INDEXBUFFER;
    std::uint32_t Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    std::uint32_t Size = 0;
};

// Pitch is the byte distance between the starts of two rows and may exceed width times bytes per
// pixel when rows are padded.
struct D3DLOCKED_RECT {
    std::int32_t Pitch = 0;
    void* pBits = nullptr;
};

// Defaults to a zero-sized viewport at the origin with the full 0-to-1 depth range;
// RestoreDefaults replaces it with one covering the whole back buffer.
struct D3DVIEWPORT8 {
    std::uint32_t X = 0;
    std::uint32_t Y = 0;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    float MinZ = 0.0f;
    float MaxZ = 1.0f;
};

// Row vectors times matrices: a point is transformed as p * M, translation in row 3.
struct D3DMATRIX {
    // A default-constructed matrix is the identity, so D3DMATRIX{} resets a transform rather than
    // zeroing it.
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct D3DCOLORVALUE {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};
struct D3DVECTOR {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

enum D3DLIGHTTYPE : std::uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

// Defaults to a directional light with every colour, vector and attenuation at zero; DeviceCore's
// default light sets a white diffuse colour and a +Z direction on top of this.
struct D3DLIGHT8 {
    D3DLIGHTTYPE Type = D3DLIGHT_DIRECTIONAL;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction;
    float Range = 0.0f;
    float Falloff = 0.0f;
    float Attenuation0 = 0.0f;
    float Attenuation1 = 0.0f;
    float Attenuation2 = 0.0f;
    float Theta = 0.0f;
    float Phi = 0.0f;
};

// Every colour and Power default to zero, and this is the material RestoreDefaults puts back.
struct D3DMATERIAL8 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power = 0.0f;
};

// Bytes per pixel of a surface format (0 for the block-compressed and unknown ones); bytes per
// 4 x 4 block for DXT formats through BlockBytes.
std::uint32_t FormatBytesPerPixel(D3DFORMAT format);
std::uint32_t FormatBlockBytes(D3DFORMAT format);
// Bytes one row of pixels (or of 4 x 4 blocks) takes in memory, and how many such rows a surface
// of `height` pixels has.
std::uint32_t FormatPitch(D3DFORMAT format, std::uint32_t width);
std::uint32_t FormatRowCount(D3DFORMAT format, std::uint32_t height);
// Byte size of one vertex of a flexible vertex format (positions, normal, colours and 2D
// texture coordinates).
std::uint32_t FvfStride(std::uint32_t fvf);

}  // namespace platform::d3d8
