#pragma once
// The OpenGL backend's Direct3D object: one adapter (described by GL's renderer string) with the
// display's modes, the capabilities of the context, the format checks through the format table,
// and devices made on an SDL window that carries an OpenGL context.

#include <cstdint>
#include <vector>

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/gl/GLInfo.h"
#include "platform/sdl/SdlUse.h"

namespace platform::d3d8::gl {

class GLD3D8 final : public IDirect3D8 {
public:
    GLD3D8(GLInfo info, GLProbe probe);

    std::uint32_t GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags, D3DADAPTER_IDENTIFIER8* id) override;
    std::uint32_t GetAdapterModeCount(std::uint32_t adapter) override;
    HRESULT EnumAdapterModes(std::uint32_t adapter, std::uint32_t mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(std::uint32_t adapter, D3DDISPLAYMODE* displayMode) override;
    HRESULT CheckDeviceType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer,
                            std::int32_t windowed) override;
    HRESULT CheckDeviceFormat(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, std::uint32_t usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT format) override;
    HRESULT CheckDeviceMultiSampleType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                       std::int32_t windowed, D3DMULTISAMPLE_TYPE multiSample) override;
    HRESULT CheckDepthStencilMatch(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTarget, D3DFORMAT depth) override;
    HRESULT GetDeviceCaps(std::uint32_t adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
    HRESULT CreateDevice(std::uint32_t adapter, D3DDEVTYPE type, WindowHandle focusWindow, std::uint32_t behaviour,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override;

private:
    void ReadDisplayModes();
    void FillCaps();

    platform::SdlUse sdl_{platform::SdlUse::kVideo};
    GLInfo info_;
    GLProbe probe_;  // until the first device takes its context
    D3DDISPLAYMODE desktop_{640, 480, 60, D3DFMT_X8R8G8B8};
    std::vector<D3DDISPLAYMODE> modes_;
    D3DCAPS8 caps_;
};

}  // namespace platform::d3d8::gl
