#pragma once
// The OpenGL backend's device: the device core's rules over an OpenGL 2.1 context in the device
// window, which it puts full screen or back as the present parameters say. It clears, presents and
// draws from the stream's memory (fixed-function vertex formats of
// XYZ positions; an index draw checks every index against the vertex buffer first) with the state
// its fixed-function helper hands to GL, into the target its render-target helper binds.

#include <cstdint>
#include <span>

#include "platform/d3d8/DeviceCore.h"
#include "platform/d3d8/gl/GLFixedFunction.h"
#include "platform/d3d8/gl/GLInfo.h"
#include "platform/d3d8/gl/GLRenderTargets.h"
#include "platform/d3d8/gl/GLTextures.h"
#include "platform/d3d8/gl/GLWindowMode.h"
#include "platform/sdl/SdlApi.h"

namespace platform::d3d8::gl {

class GLDevice final : public DeviceCore {
public:
    // Takes the context (current on `window`) and makes the back buffer for the parameters.
    GLDevice(const GLInfo& info, const D3DCAPS8& caps, SDL_Window* window, SDL_GLContext context,
             D3DPRESENT_PARAMETERS& parameters);
    ~GLDevice() override;

    HRESULT Present(const RECT* source, const RECT* dest, WindowHandle override, const void* dirty) override;
    HRESULT Clear(std::uint32_t count, const RECT* rects, std::uint32_t flags, std::uint32_t color, float z,
                  std::uint32_t stencil) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex, std::uint32_t primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::uint32_t minIndex, std::uint32_t vertexCount,
                                 std::uint32_t startIndex, std::uint32_t primitiveCount) override;

protected:
    IDirect3DSurface8* NewBackBuffer(D3DPRESENT_PARAMETERS& parameters) override;
    HRESULT CheckIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool) override;
    HRESULT CheckTexture(std::uint32_t width, std::uint32_t height, std::uint32_t usage, D3DFORMAT format,
                         D3DPOOL pool) override;
    HRESULT CheckCubeTexture(std::uint32_t edge, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool) override;
    HRESULT CheckImageSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format) override;
    HRESULT CheckDepthStencilSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                     D3DMULTISAMPLE_TYPE multiSample) override;
    HRESULT BindTarget(IDirect3DSurface8& color, IDirect3DSurface8* depth) override;
    void TargetChanged() override;
    void ViewportChanged() override;
    void StatesChanged() override { fixedFunction_.Invalidate(); }
    HRESULT CopyPieces(IDirect3DSurface8& source, std::span<const CopyPiece> pieces, IDirect3DSurface8& dest) override;

private:
    // Points GL's client arrays at the stream's vertices from `first`, checking that `needed`
    // vertices from there lie inside the buffer.
    bool BindVertices(std::uint32_t first, std::uint32_t needed);
    void ScissorTo(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);

    GLInfo info_;
    SDL_Window* window_;
    SDL_GLContext context_;
    GLWindowMode windowMode_;
    GLTextures textures_;
    GLRenderTargets targets_;
    GLFixedFunction fixedFunction_;
};

}  // namespace platform::d3d8::gl
