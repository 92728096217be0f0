/*
 * Builds the default render-state and texture-stage tables once each, on first use, and hands them
 * out whole or one entry at a time. Each table starts value-initialized, so any state not set
 * below defaults to 0. The two lookup functions check both indexes before reading, so an
 * out-of-range stage or state yields 0 instead of reading past an array.
 */
#include "platform/d3d8/D3D8Defaults.h"

#include <bit>

namespace platform::d3d8 {

namespace {

// Copies the float's bits unchanged rather than converting its value, so 1.0f is stored as its
// IEEE pattern and not as the integer 1.
constexpr std::uint32_t FloatBits(float value) { return std::bit_cast<std::uint32_t>(value); }

RenderStateTable MakeRenderStates() {
    // The empty braces zero every entry; only the states listed below get a non-zero default.
    RenderStateTable t{};
    // A depth buffer is on when the device was made with one; the layer's devices always are
    // (a device made without one sets 0 itself).
    t[D3DRS_ZENABLE] = D3DZB_TRUE;
    t[D3DRS_FILLMODE] = D3DFILL_SOLID;
    t[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    t[D3DRS_ZWRITEENABLE] = 1;
    t[D3DRS_LASTPIXEL] = 1;
    t[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    t[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    t[D3DRS_CULLMODE] = D3DCULL_CCW;
    t[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    t[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    t[D3DRS_FOGTABLEMODE] = D3DFOG_NONE;
    t[D3DRS_FOGSTART] = FloatBits(0.0f);
    t[D3DRS_FOGEND] = FloatBits(1.0f);
    t[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    t[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    t[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    t[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    t[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    t[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    t[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    t[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    t[D3DRS_CLIPPING] = 1;
    t[D3DRS_LIGHTING] = 1;
    t[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
    t[D3DRS_COLORVERTEX] = 1;
    t[D3DRS_LOCALVIEWER] = 1;
    t[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    t[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    t[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    t[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    t[D3DRS_POINTSIZE] = FloatBits(1.0f);
    t[D3DRS_MULTISAMPLEANTIALIAS] = 1;
    t[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
    // Enables writes to all four colour channels, one bit per channel.
    t[D3DRS_COLORWRITEENABLE] = 0xF;
    t[D3DRS_BLENDOP] = 1;  // add
    return t;
}

StageStateTable MakeStageStates() {
    StageStateTable t{};
    // Every stage gets the same arguments and addressing; only the operations differ, and only
    // stage 0 is active. TEXCOORDINDEX follows the loop counter, so stage 3 reads coordinate set
    // 3.
    for (std::uint32_t s = 0; s < kMaxTextureStages; ++s) {
        auto& st = t[s];
        st[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        st[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        st[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        st[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        st[D3DTSS_TEXCOORDINDEX] = s;
        st[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        st[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        st[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        st[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        st[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        st[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        st[D3DTSS_MAXANISOTROPY] = 1;
        st[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        st[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        st[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        st[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    return t;
}

}  // namespace

const RenderStateTable& DefaultRenderStates() {
    // A function-local static is built exactly once, and C++ makes that first initialization
    // thread-safe; later calls return the same table.
    static const RenderStateTable table = MakeRenderStates();
    return table;
}

const StageStateTable& DefaultStageStates() {
    static const StageStateTable table = MakeStageStates();
    return table;
}

std::uint32_t DefaultRenderState(std::uint32_t state) {
    // The bound is checked before indexing, so an unknown state number returns 0 without touching
    // the table.
    return state < kRenderStateCount ? DefaultRenderStates()[state] : 0;
}

std::uint32_t DefaultTextureStageState(std::uint32_t stage, std::uint32_t state) {
    // Both the stage and the state are checked before either array is indexed; failing either
    // check gives 0.
    return stage < kMaxTextureStages && state < kStageStateCount ? DefaultStageStates()[stage][state] : 0;
}

}  // namespace platform::d3d8
