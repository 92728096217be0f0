/*
 * Presents OpenGL as a Direct3D 8 object with one adapter, numbered 0, and only the HAL device
 * type. The constructor reads display 0's modes from SDL and fills caps_ once from GLInfo. The
 * query methods answer from those copies and from the format table. CreateDevice hands the probe's
 * context, or a new one, to a GLDevice built on the caller's SDL window. Calls naming another
 * adapter or device type get an error code, or 0 modes.
 */
#include "platform/d3d8/gl/GLD3D8.h"

#include <cstdio>

#include "platform/Window.h"
#include "platform/d3d8/gl/GLDevice.h"
#include "platform/d3d8/gl/GLFormats.h"
#include "platform/sdl/SdlApi.h"
#include "platform/sdl/SdlWindow.h"

namespace platform::d3d8::gl {

namespace {

D3DFORMAT FormatOf(std::uint32_t sdlFormat) {
    // Any depth other than 16 bits, such as 24 or 32, reports as X8R8G8B8; 16 bits reports as
    // R5G6B5 whatever its channel layout.
    return SDL_BITSPERPIXEL(sdlFormat) == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
}

D3DDISPLAYMODE ModeOf(const SDL_DisplayMode& mode) {
    return D3DDISPLAYMODE{static_cast<std::uint32_t>(mode.w), static_cast<std::uint32_t>(mode.h),
                          static_cast<std::uint32_t>(mode.refresh_rate), FormatOf(mode.format)};
}

}  // namespace

GLD3D8::GLD3D8(GLInfo info, GLProbe probe) : info_(std::move(info)), probe_(std::move(probe)) {
    ReadDisplayModes();
    FillCaps();
}

void GLD3D8::ReadDisplayModes() {
    SDL_DisplayMode desktop{};
    // On failure or a zero-sized mode, desktop_ keeps its 640x480 X8R8G8B8 default.
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
        desktop_ = ModeOf(desktop);
    }
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            modes_.push_back(ModeOf(mode));
        }
    }
    // Keeps at least one mode, so GetAdapterModeCount never reports 0 for adapter 0.
    if (modes_.empty()) {
        modes_.push_back(desktop_);
    }
}

void GLD3D8::FillCaps() {
    caps_.DeviceType = D3DDEVTYPE_HAL;
    caps_.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    caps_.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    caps_.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    caps_.RasterCaps =
        D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE;
    caps_.ZCmpCaps = caps_.AlphaCmpCaps = 0xFF;
    caps_.SrcBlendCaps = caps_.DestBlendCaps = 0x7FF;
    // No palettes, no bump mapping, no W-buffer, no vertex blending, no multisampling: the
    // renderer's own fall-backs take over. Cube maps are GL's own, mipmapped too.
    caps_.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                        D3DPTEXTURECAPS_PROJECTED | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP |
                        D3DPTEXTURECAPS_MIPCUBEMAP;
    caps_.TextureAddressCaps =
        D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_INDEPENDENTUV;
    // Disable, select 1 and 2, modulate 1x/2x/4x, add, blend with texture alpha.
    caps_.TextureOpCaps = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x1000;
    caps_.MaxTextureWidth = caps_.MaxTextureHeight = info_.maxTextureSize;
    // Stage counts follow GLInfo's unit count, which Direct3DCreate8 only accepts from 2 to 8.
    caps_.MaxTextureBlendStages = caps_.MaxSimultaneousTextures = info_.textureUnits;
    caps_.MaxActiveLights = info_.maxLights;
    caps_.MaxVertexBlendMatrices = 0;
    caps_.MaxPrimitiveCount = 0xFFFFF;
    caps_.MaxVertexIndex = 0xFFFF;
}

HRESULT GLD3D8::GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t, D3DADAPTER_IDENTIFIER8* id) {
    if (adapter != 0 || id == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *id = D3DADAPTER_IDENTIFIER8{};
    // The struct is zeroed first. snprintf cuts a long renderer string to the field's size and
    // always ends it with a terminator.
    std::snprintf(id->Description, sizeof id->Description, "%s", info_.renderer.c_str());
    std::snprintf(id->Driver, sizeof id->Driver, "OpenGL");
    return D3D_OK;
}

std::uint32_t GLD3D8::GetAdapterModeCount(std::uint32_t adapter) {
    return adapter == 0 ? static_cast<std::uint32_t>(modes_.size()) : 0;
}

HRESULT GLD3D8::EnumAdapterModes(std::uint32_t adapter, std::uint32_t mode, D3DDISPLAYMODE* displayMode) {
    if (adapter != 0 || displayMode == nullptr || mode >= modes_.size()) {
        return D3DERR_INVALIDCALL;
    }
    *displayMode = modes_[mode];
    return D3D_OK;
}

HRESULT GLD3D8::GetAdapterDisplayMode(std::uint32_t adapter, D3DDISPLAYMODE* displayMode) {
    if (adapter != 0 || displayMode == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *displayMode = desktop_;
    return D3D_OK;
}

HRESULT GLD3D8::CheckDeviceType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer,
                                std::int32_t windowed) {
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !IsDisplayFormat(display)) {
        return D3DERR_NOTAVAILABLE;
    }
    // Windowed, the display format must be the desktop's: on an X8R8G8B8 desktop, an R5G6B5
    // display request fails even if the back buffer is accepted.
    if (windowed != 0) {
        return display == desktop_.Format && IsBackBufferFormat(backBuffer) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    // Full screen, the back buffer must equal the display format, so an R5G6B5 display with an
    // X8R8G8B8 back buffer fails.
    return display == backBuffer && IsBackBufferFormat(backBuffer) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GLD3D8::CheckDeviceFormat(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT, std::uint32_t usage,
                                  D3DRESOURCETYPE resourceType, D3DFORMAT format) {
    if (adapter != 0 || type != D3DDEVTYPE_HAL) {
        return D3DERR_NOTAVAILABLE;
    }
    // Tested before the resource type, so a depth usage is judged by its format alone, whatever
    // resource it names.
    if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0) {
        return IsDepthFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    // Everything but textures and cube textures, such as surfaces or volumes, is refused.
    if (resourceType != D3DRTYPE_TEXTURE && resourceType != D3DRTYPE_CUBETEXTURE) {
        return D3DERR_NOTAVAILABLE;
    }
    // Cube maps offer what plain textures offer, faces drawn into through framebuffer objects.
    if ((usage & D3DUSAGE_RENDERTARGET) != 0) {
        return IsRenderTargetFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    // The table lookup is told whether the context has S3TC, the extension ReadGLInfo checks for.
    return FindTextureFormat(format, info_.s3tc) != nullptr ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GLD3D8::CheckDeviceMultiSampleType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT, std::int32_t,
                                           D3DMULTISAMPLE_TYPE multiSample) {
    return adapter == 0 && type == D3DDEVTYPE_HAL && multiSample == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GLD3D8::CheckDepthStencilMatch(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT renderTarget,
                                       D3DFORMAT depth) {
    // The adapter format is ignored, so any accepted back-buffer format pairs with any accepted
    // depth format.
    return adapter == 0 && type == D3DDEVTYPE_HAL && IsBackBufferFormat(renderTarget) && IsDepthFormat(depth)
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
}

HRESULT GLD3D8::GetDeviceCaps(std::uint32_t adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
    // A null caps pointer answers D3DERR_NOTAVAILABLE here, not D3DERR_INVALIDCALL.
    if (adapter != 0 || caps == nullptr || type != D3DDEVTYPE_HAL) {
        return D3DERR_NOTAVAILABLE;
    }
    *caps = caps_;
    return D3D_OK;
}

HRESULT GLD3D8::CreateDevice(std::uint32_t adapter, D3DDEVTYPE type, WindowHandle focusWindow, std::uint32_t,
                             D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) {
    if (device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *device = nullptr;
    if (adapter != 0 || type != D3DDEVTYPE_HAL || parameters == nullptr) {
        return D3DERR_NOTAVAILABLE;
    }
    // The device window wins; the focus window is used only when hDeviceWindow is null.
    WindowHandle handle = parameters->hDeviceWindow != nullptr ? parameters->hDeviceWindow : focusWindow;
    SDL_Window* window = platform::GetSdlWindow(handle);
    // A window without SDL_WINDOW_OPENGL is refused before any context is tried; the behaviour
    // flags are never looked at.
    if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0 ||
        !IsBackBufferFormat(parameters->BackBufferFormat) || parameters->MultiSampleType != D3DMULTISAMPLE_NONE ||
        (parameters->EnableAutoDepthStencil != 0 && !IsDepthFormat(parameters->AutoDepthStencilFormat))) {
        return D3DERR_INVALIDCALL;
    }
    // HandOver may return the probe's context for this window; when it gives null, a new context
    // is made. The probe is closed only once a context is in hand, so a failed call leaves it for
    // the next one.
    SDL_GLContext context = probe_.HandOver(window);
    if (context == nullptr) {
        context = SDL_GL_CreateContext(window);
    }
    if (context == nullptr) {
        return D3DERR_NOTAVAILABLE;
    }
    probe_.Close();
    // Only INTERVAL_IMMEDIATE turns vertical sync off; any other value, the default included, asks
    // for a swap interval of 1.
    SDL_GL_SetSwapInterval(parameters->FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    *device = new GLDevice(info_, caps_, window, context, *parameters);
    return D3D_OK;
}

}  // namespace platform::d3d8::gl
