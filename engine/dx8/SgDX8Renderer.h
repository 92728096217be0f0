#pragma once
// The engine's renderer over the Direct3D 8 shaped device layer: creation with the device-mode
// fall-back chain, present parameters and capability checks; reset after a lost device; teardown.
//
// Built so far: creation, lost-device reset, teardown, the device description and flags. The frame
// and draw paths, renderer data of textures and geometry, and screenshots come with the draw
// paths; their operations are present and do nothing yet.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/SgRenderer.h"
#include "engine/core/SgVector3.h"
#include "engine/core/SgViewFrustum.h"
#include "engine/dx8/SgDX8AdapterList.h"
#include "platform/d3d8/D3D8.h"

class SgDX8PixelFormat;
class SgDX8RenderState;
class SgDX8VertexBufferManager;
class SgDX8IndexBufferManager;
class SgDX8TextureManager;
class SgDX8LightManager;
class SgDX8TexturePipelineManager;

class SgDX8Renderer : public SgRenderer {
    SG_DECLARE_CLASS(SgDX8Renderer, SgRenderer)

public:
    // Window flags of Create.
    static constexpr std::uint32_t kWindowNoDepth = 0x01;
    static constexpr std::uint32_t kWindowFullScreen = 0x04;
    static constexpr std::uint32_t kWindowStencil = 0x08;
    static constexpr std::uint32_t kWindow16Bit = 0x10;

    // Renderer flags.
    static constexpr std::uint32_t kFlagsAfterCapsCheck = 0x6D;
    static constexpr std::uint32_t kFlagSquareTexturesOnly = 0x02;
    static constexpr std::uint32_t kFlagStencil = 0x80;
    static constexpr std::uint32_t kFlagWBuffer = 0x100;

    // A render-target record (the back buffer's while drawing to it).
    struct RenderTarget {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::unique_ptr<SgDX8PixelFormat> pixelFormat;
        platform::d3d8::IDirect3DSurface8* color = nullptr;  // counted
        platform::d3d8::IDirect3DSurface8* depth = nullptr;  // counted
    };

    // A new renderer, or null with the failure text (GetFailureText) set. Formats of 0 are
    // chosen; a refresh rate of 0xFFFFFFFF means unlimited. See the window flags above.
    static SgPointer<SgDX8Renderer> Create(std::uint32_t width, std::uint32_t height, std::uint32_t windowFlags,
                                           platform::d3d8::WindowHandle deviceWindow,
                                           platform::d3d8::WindowHandle focusWindow, std::uint32_t adapter,
                                           std::uint32_t deviceMode, std::uint32_t framebufferFormat,
                                           std::uint32_t depthStencilFormat, std::uint32_t intervalCode,
                                           std::uint32_t swapEffectCode, std::uint32_t multiSampleCode,
                                           std::uint32_t backBufferCount, std::uint32_t refreshRate);
    // The last creation failure text; empty when none.
    static const char* GetFailureText();

    ~SgDX8Renderer() override;

    // --- Lost device
    // Asks the device whether it can draw: true when it can; false while it is lost, and false
    // when a reset was due and failed (the next call tries again).
    bool CheckDevice();
    // Releases what the reset destroys, resets the device and rebuilds; false when the reset
    // failed.
    bool ResetDevice();

    // --- Description
    // "<adapter> (<type>-<behaviour>)", e.g. "Fake Adapter (HAL-PURE HWVP)"; empty when the
    // adapter cannot be described.
    const std::string& GetDeviceDescription() const { return description_; }
    const char* GetDriverDescription() const override { return description_.c_str(); }
    std::uint32_t GetFlags() const override { return flags_; }
    std::uint32_t GetWidth() const override { return currentTarget_ != nullptr ? currentTarget_->width : 0; }
    std::uint32_t GetHeight() const override { return currentTarget_ != nullptr ? currentTarget_->height : 0; }

    platform::d3d8::IDirect3DDevice8* GetDevice() const { return device_; }
    const platform::d3d8::D3DPRESENT_PARAMETERS& GetPresentParameters() const { return present_; }
    platform::d3d8::D3DDEVTYPE GetDeviceType() const { return deviceType_; }
    std::uint32_t GetBehaviourFlags() const { return behaviour_; }
    std::uint32_t GetMaxVertexBlendMatrices() const { return maxVertexBlendMatrices_; }
    const RenderTarget& GetBackBuffer() const { return backBuffer_; }
    SgDX8RenderState* GetRenderStateCache() const { return renderState_.get(); }

    // --- Frame (the draw paths fill these in)
    void SetCameraData(const SgVector3& location, const SgVector3& direction, const SgVector3& up,
                       const SgVector3& right, const SgViewFrustum& frustum, const Rect& viewport) override;
    void DisplayFrame() override;
    void ClearBuffer(const Rect* rectangle, std::uint32_t flags) override;
    bool SetRenderTarget(SgRenderedTexture* texture) override { return false; }
    SgPixelData* TakeScreenShot(const Rect* rectangle) override { return nullptr; }
    void SetBackgroundColor(float red, float green, float blue) override;
    void SetDepthClear(float depth) override { clearDepth_ = depth; }
    void SetStencilClear(std::uint32_t stencil) override { clearStencil_ = stencil; }

    bool PrecacheSourceTexture(SgSourceTexture* texture) override { return false; }
    bool CreateRenderedTextureData(SgRenderedTexture* texture) override { return false; }
    void PurgeTextureRendererData(SgTexture* texture) override {}
    bool PurgeAllTextures() override { return true; }

    void DrawTriShape(SgTriShapeData*, SgSkinInstance*, const SgXform&, const SgSphereBound&) override {}
    void DrawTriangles(SgTrianglesData*, SgSkinInstance*, const SgXform&, const SgSphereBound&) override {}
    void DrawTriStrip(SgTriStripData*, SgSkinInstance*, const SgXform&, const SgSphereBound&) override {}
    void DrawTriStrips(SgTriStripsData*, SgSkinInstance*, const SgXform&, const SgSphereBound&) override {}
    void DrawParticles(SgParticlesData*, SgSkinInstance*, const SgXform&, const SgSphereBound&) override {}
    void DrawLines(SgLinesData*, SgSkinInstance*, const SgXform&, const SgSphereBound&) override {}
    void DrawScreenPolygon(std::uint32_t, const SgVector3*, const SgTexCoord*, const SgRGBA*) override {}

private:
    SgDX8Renderer();

    bool Initialise(std::uint32_t width, std::uint32_t height, std::uint32_t windowFlags,
                    platform::d3d8::WindowHandle deviceWindow, platform::d3d8::WindowHandle focusWindow,
                    std::uint32_t adapter, std::uint32_t deviceMode, std::uint32_t framebufferFormat,
                    std::uint32_t depthStencilFormat, std::uint32_t intervalCode, std::uint32_t swapEffectCode,
                    std::uint32_t multiSampleCode, std::uint32_t backBufferCount, std::uint32_t refreshRate);
    bool CreateDeviceWithFallBack(std::uint32_t deviceMode, const struct PresentRequest& request);
    bool BuildPresentParameters(const struct PresentRequest& request);
    bool BuildBackBufferRecord();
    void ReleaseBackBufferRecord();
    bool CheckCaps();
    bool FillTextureFormatTables();
    void BuildDeviceDescription();

    platform::d3d8::IDirect3DDevice8* device_ = nullptr;
    platform::d3d8::WindowHandle deviceWindow_ = nullptr;
    std::uint32_t adapterIndex_ = 0;
    platform::d3d8::D3DDEVTYPE deviceType_ = platform::d3d8::D3DDEVTYPE_HAL;
    platform::d3d8::WindowHandle focusWindow_ = nullptr;
    std::uint32_t behaviour_ = 0;
    platform::d3d8::D3DPRESENT_PARAMETERS present_{};
    std::unique_ptr<SgDX8AdapterList> adapterList_;
    const SgDX8AdapterList::Adapter* adapter_ = nullptr;
    const SgDX8AdapterList::DeviceDescription* deviceDescription_ = nullptr;
    std::string description_;
    std::uint32_t backgroundColor_ = 0xFF808080;
    float clearDepth_ = 1.0f;
    std::uint32_t clearStencil_ = 0;
    std::uint32_t flags_ = 0;
    std::uint32_t maxVertexBlendMatrices_ = 0;
    [[maybe_unused]] bool mipCubeMaps_ = false;
    RenderTarget backBuffer_;
    RenderTarget* currentTarget_ = nullptr;
    std::unique_ptr<SgDX8RenderState> renderState_;
    std::unique_ptr<SgDX8VertexBufferManager> vertexBuffers_;
    std::unique_ptr<SgDX8IndexBufferManager> indexBuffers_;
    std::unique_ptr<SgDX8TextureManager> textureManager_;
    std::unique_ptr<SgDX8LightManager> lightManager_;
    std::unique_ptr<SgDX8TexturePipelineManager> pipeline_;

    // Camera data as last handed over (the draw paths turn it into device transforms).
    SgVector3 cameraLocation_;
    SgVector3 cameraDirection_;
    SgVector3 cameraUp_;
    SgVector3 cameraRight_;
    SgViewFrustum frustum_;
    Rect viewport_;
    [[maybe_unused]] std::uint32_t screenSpaceNesting_ = 0;
    [[maybe_unused]] float screenSpaceNear_ = 0.1f;
    [[maybe_unused]] float screenSpaceDepthRange_ = 100.0f;
    [[maybe_unused]] bool inFrame_ = false;
};
