#include "engine/dx8/SgDX8Renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/dx8/SgDX8BltSourceData.h"
#include "engine/dx8/SgDX8Formats.h"
#include "engine/dx8/SgDX8IndexBufferManager.h"
#include "engine/dx8/SgDX8LightManager.h"
#include "engine/dx8/SgDX8Loader.h"
#include "engine/dx8/SgDX8PixelFormat.h"
#include "engine/dx8/SgDX8RenderState.h"
#include "engine/dx8/SgDX8TextureFormatTable.h"
#include "engine/dx8/SgDX8TextureManager.h"
#include "engine/dx8/SgDX8TexturePipelineManager.h"
#include "engine/dx8/SgDX8VertexBufferManager.h"

using namespace platform::d3d8;

// The arguments of creation that the present-parameter builder reads.
struct PresentRequest {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t windowFlags;
    std::uint32_t multiSampleCode;
    std::uint32_t framebufferFormat;
    std::uint32_t depthStencilFormat;
    std::uint32_t backBufferCount;
    std::uint32_t swapEffectCode;
    std::uint32_t refreshRate;
    std::uint32_t intervalCode;
};

namespace {

void Fail(const char* text) { SgDX8Loader::SetFailureText(text); }

bool HasStencilBits(D3DFORMAT format) {
    return format == D3DFMT_D15S1 || format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4;
}

template <class T>
void ReleaseInto(T*& slot) {
    if (slot != nullptr) {
        slot->Release();
        slot = nullptr;
    }
}

}  // namespace

SgDX8Renderer::SgDX8Renderer() = default;

const char* SgDX8Renderer::GetFailureText() { return SgDX8Loader::GetFailureText(); }

SgPointer<SgDX8Renderer> SgDX8Renderer::Create(std::uint32_t width, std::uint32_t height, std::uint32_t windowFlags,
                                               WindowHandle deviceWindow, WindowHandle focusWindow,
                                               std::uint32_t adapter, std::uint32_t deviceMode,
                                               std::uint32_t framebufferFormat, std::uint32_t depthStencilFormat,
                                               std::uint32_t intervalCode, std::uint32_t swapEffectCode,
                                               std::uint32_t multiSampleCode, std::uint32_t backBufferCount,
                                               std::uint32_t refreshRate) {
    if (SgDX8Loader::LoadDirect3D() == nullptr) {
        Fail("Creation failed: Could not initialize DirectX8");
        return nullptr;
    }
    SgPointer<SgDX8Renderer> renderer(new SgDX8Renderer());
    if (!renderer->Initialise(width, height, windowFlags, deviceWindow, focusWindow, adapter, deviceMode,
                              framebufferFormat, depthStencilFormat, intervalCode, swapEffectCode, multiSampleCode,
                              backBufferCount, refreshRate)) {
        // Dropping the only reference destroys the partly built renderer.
        return nullptr;
    }
    return renderer;
}

bool SgDX8Renderer::Initialise(std::uint32_t width, std::uint32_t height, std::uint32_t windowFlags,
                               WindowHandle deviceWindow, WindowHandle focusWindow, std::uint32_t adapter,
                               std::uint32_t deviceMode, std::uint32_t framebufferFormat,
                               std::uint32_t depthStencilFormat, std::uint32_t intervalCode,
                               std::uint32_t swapEffectCode, std::uint32_t multiSampleCode,
                               std::uint32_t backBufferCount, std::uint32_t refreshRate) {
    IDirect3D8* d3d = SgDX8Loader::GetDirect3D();
    adapterList_ = std::make_unique<SgDX8AdapterList>(*d3d);
    deviceWindow_ = deviceWindow;
    adapterIndex_ = adapter;
    focusWindow_ = focusWindow;

    if (!SgDX8Formats::DeviceMode(deviceMode, deviceType_, behaviour_)) {
        Fail("Creation failed: Invalid 3D device type");
        return false;
    }
    adapter_ = adapterList_->GetAdapter(adapter);
    if (adapter_ == nullptr) {
        Fail("Creation failed: Invalid Adapter");
        return false;
    }
    if (adapter_->GetDevice(deviceType_) == nullptr) {
        Fail("Creation failed: Invalid 3D device type");
        return false;
    }
    const PresentRequest request{
        width,           height,         windowFlags, multiSampleCode, framebufferFormat, depthStencilFormat,
        backBufferCount, swapEffectCode, refreshRate, intervalCode};
    if (!CreateDeviceWithFallBack(deviceMode, request)) {
        return false;
    }
    if (device_ == nullptr) {
        Fail("Creation failed: Could not create hardware device");
        return false;
    }
    BuildBackBufferRecord();
    if (!CheckCaps()) {
        return false;
    }
    if (deviceDescription_ == nullptr || !deviceDescription_->hasCaps) {
        Fail("Creation failed: Could not query device caps");
        return false;
    }
    const D3DCAPS8& caps = deviceDescription_->caps;
    vertexBuffers_ = std::make_unique<SgDX8VertexBufferManager>(device_);
    indexBuffers_ = std::make_unique<SgDX8IndexBufferManager>(device_);
    textureManager_ = std::make_unique<SgDX8TextureManager>(this, device_);
    renderState_ = std::make_unique<SgDX8RenderState>(device_, caps, true, true, (flags_ & kFlagStencil) != 0);
    SetCameraData(SgVector3(0.0f, 0.0f, 0.0f), SgVector3(1.0f, 0.0f, 0.0f), SgVector3(0.0f, 1.0f, 0.0f),
                  SgVector3(0.0f, 0.0f, 1.0f), SgViewFrustum{-1.0f, 1.0f, 1.0f, -1.0f, 0.1f, 1.0f},
                  Rect{0.0f, 1.0f, 1.0f, 0.0f});
    lightManager_ = std::make_unique<SgDX8LightManager>(renderState_.get(), device_);
    if (!FillTextureFormatTables()) {
        return false;
    }
    pipeline_ = std::make_unique<SgDX8TexturePipelineManager>(this, caps, renderState_.get(), textureManager_.get());
    if (present_.MultiSampleType != D3DMULTISAMPLE_NONE) {
        renderState_->SetMultiSampleAntiAlias(true);
    }
    BuildDeviceDescription();
    return true;
}

bool SgDX8Renderer::CreateDeviceWithFallBack(std::uint32_t deviceMode, const PresentRequest& request) {
    IDirect3D8* d3d = SgDX8Loader::GetDirect3D();
    std::uint32_t mode = deviceMode;
    for (;;) {
        bool createFailed = false;
        deviceDescription_ = adapter_->GetDevice(deviceType_);
        if (deviceDescription_ == nullptr || !deviceDescription_->hasCaps || deviceDescription_->formats.empty()) {
            Fail("Creation failed: Requested device not valid");
        } else if (BuildPresentParameters(request)) {
            const std::uint32_t count = present_.BackBufferCount;
            HRESULT result =
                d3d->CreateDevice(adapterIndex_, deviceType_, focusWindow_, behaviour_, &present_, &device_);
            if (Failed(result) && present_.BackBufferCount != count) {
                // The device asked for fewer back buffers: one more try with its count.
                result = d3d->CreateDevice(adapterIndex_, deviceType_, focusWindow_, behaviour_, &present_, &device_);
            }
            if (Succeeded(result) && device_ != nullptr) {
                return true;
            }
            device_ = nullptr;
            createFailed = true;
        }
        if (mode == 4) {
            Fail("Creation failed: Could not create reference device");
            return false;
        }
        ++mode;
        if (mode == 4) {
            // The reference device is used only when it was asked for. A plain device failure
            // gets its own text rather than an older one that does not describe it.
            if (createFailed) {
                Fail("Creation failed: Could not create hardware device");
            }
            return false;
        }
        SgDX8Formats::DeviceMode(mode, deviceType_, behaviour_);
    }
}

bool SgDX8Renderer::BuildPresentParameters(const PresentRequest& request) {
    IDirect3D8* d3d = SgDX8Loader::GetDirect3D();
    const bool windowed = (request.windowFlags & kWindowFullScreen) == 0;
    const std::uint32_t depth = (request.windowFlags & kWindow16Bit) != 0 ? 16 : 32;
    D3DFORMAT framebuffer = SgDX8Formats::FramebufferFormat(request.framebufferFormat);
    if (request.framebufferFormat == 0) {
        framebuffer =
            SgDX8Formats::FindFramebufferFormat(*deviceDescription_, adapter_->desktop.Format, windowed, depth);
        if (framebuffer == D3DFMT_UNKNOWN) {
            Fail("Creation failed: Could not find desired framebuffer format");
            return false;
        }
    }
    D3DFORMAT depthStencil = static_cast<D3DFORMAT>(request.depthStencilFormat);
    if (request.depthStencilFormat == 0) {
        // The stencil wish is the flag's own value (8): it asks for 8 stencil bits, which is what a
        // caller wanting a stencil buffer can use.
        const D3DFORMAT adapterFormat = windowed ? adapter_->desktop.Format : framebuffer;
        depthStencil = SgDX8Formats::ChooseDepthStencil(*deviceDescription_, adapterFormat, depth,
                                                        request.windowFlags & kWindowStencil);
        if (depthStencil == D3DFMT_UNKNOWN) {
            Fail("Creation failed: Could not find desired depth/stencil format");
            return false;
        }
    }
    present_ = D3DPRESENT_PARAMETERS{};
    present_.BackBufferWidth = request.width;
    present_.BackBufferHeight = request.height;
    present_.BackBufferFormat = framebuffer;
    present_.MultiSampleType = SgDX8Formats::MultiSampleType(request.multiSampleCode);
    present_.AutoDepthStencilFormat = depthStencil;
    present_.EnableAutoDepthStencil = (request.windowFlags & kWindowNoDepth) == 0 ? 1 : 0;
    present_.BackBufferCount = request.backBufferCount;
    present_.Windowed = windowed ? 1 : 0;
    present_.SwapEffect = SgDX8Formats::SwapEffect(request.swapEffectCode, request.multiSampleCode);
    present_.Flags = request.multiSampleCode == 1 ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
    present_.hDeviceWindow = deviceWindow_;
    present_.FullScreen_RefreshRateInHz =
        request.refreshRate == 0xFFFFFFFF ? D3DPRESENT_RATE_UNLIMITED : request.refreshRate;
    present_.FullScreen_PresentationInterval = SgDX8Formats::PresentationInterval(request.intervalCode);

    if (present_.MultiSampleType != D3DMULTISAMPLE_NONE &&
        Failed(d3d->CheckDeviceMultiSampleType(adapterIndex_, deviceType_, framebuffer, present_.Windowed,
                                               present_.MultiSampleType))) {
        present_.MultiSampleType = D3DMULTISAMPLE_NONE;
    }
    present_.BackBufferCount = std::clamp(present_.BackBufferCount, 1u, 3u);
    if (!windowed) {
        const SgDX8AdapterList::DisplayMode* mode = adapter_->FindMode(request.width, request.height, framebuffer);
        if (mode == nullptr) {
            Fail("Creation failed: Could not match desired fullscreen mode");
            return false;
        }
        std::uint32_t& rate = present_.FullScreen_RefreshRateInHz;
        // The default (0) and unlimited rates are no rates a mode lists.
        if (rate != 0 && rate != D3DPRESENT_RATE_UNLIMITED && !mode->refreshRates.empty() &&
            std::find(mode->refreshRates.begin(), mode->refreshRates.end(), rate) == mode->refreshRates.end()) {
            // The nearest rate the mode offers (the highest for "unlimited").
            std::uint32_t best = mode->refreshRates.front();
            for (std::uint32_t offered : mode->refreshRates) {
                const auto distance = [&](std::uint32_t r) { return r > rate ? r - rate : rate - r; };
                if (distance(offered) < distance(best)) {
                    best = offered;
                }
            }
            rate = best;
        }
        if ((deviceDescription_->caps.PresentationIntervals & present_.FullScreen_PresentationInterval) == 0) {
            present_.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
        }
    } else {
        present_.FullScreen_RefreshRateInHz = 0;
        present_.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    }
    return true;
}

bool SgDX8Renderer::BuildBackBufferRecord() {
    ReleaseBackBufferRecord();
    backBuffer_ = RenderTarget{};
    device_->GetRenderTarget(&backBuffer_.color);
    D3DSURFACE_DESC desc;
    if (backBuffer_.color != nullptr && Succeeded(backBuffer_.color->GetDesc(&desc))) {
        backBuffer_.pixelFormat = std::make_unique<SgDX8PixelFormat>(desc.Format);
        backBuffer_.width = desc.Width;
        backBuffer_.height = desc.Height;
    }
    if (Failed(device_->GetDepthStencilSurface(&backBuffer_.depth))) {
        backBuffer_.depth = nullptr;
    }
    currentTarget_ = &backBuffer_;
    return backBuffer_.color != nullptr;
}

void SgDX8Renderer::ReleaseBackBufferRecord() {
    ReleaseInto(backBuffer_.color);
    ReleaseInto(backBuffer_.depth);
    backBuffer_.pixelFormat.reset();
}

bool SgDX8Renderer::CheckCaps() {
    if (deviceDescription_ == nullptr || !deviceDescription_->hasCaps) {
        Fail("Creation failed: Could not query device caps");
        return false;
    }
    const D3DCAPS8& caps = deviceDescription_->caps;
    if (caps.MaxTextureBlendStages < 2 || caps.MaxSimultaneousTextures < 2) {
        Fail("Creation failed: Device does not support single-pass multi-texture");
        return false;
    }
    flags_ = kFlagsAfterCapsCheck;
    if (present_.EnableAutoDepthStencil != 0 && HasStencilBits(present_.AutoDepthStencilFormat)) {
        flags_ |= kFlagStencil;
    }
    if ((caps.RasterCaps & D3DPRASTERCAPS_WBUFFER) != 0) {
        flags_ |= kFlagWBuffer;
    }
    if ((caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0) {
        flags_ |= kFlagSquareTexturesOnly;
    }
    maxVertexBlendMatrices_ = caps.MaxVertexBlendMatrices;
    mipCubeMaps_ = (caps.TextureCaps & D3DPTEXTURECAPS_MIPCUBEMAP) != 0;
    return true;
}

void SgDX8Renderer::BuildDeviceDescription() {
    description_.clear();
    D3DADAPTER_IDENTIFIER8 id;
    IDirect3D8* d3d = SgDX8Loader::GetDirect3D();
    if (d3d == nullptr || Failed(d3d->GetAdapterIdentifier(adapterIndex_, D3DENUM_NO_WHQL_LEVEL, &id))) {
        return;
    }
    id.Description[sizeof id.Description - 1] = '\0';
    const char* type = deviceType_ == D3DDEVTYPE_HAL   ? "HAL"
                       : deviceType_ == D3DDEVTYPE_REF ? "REF"
                       : deviceType_ == D3DDEVTYPE_SW  ? "SW"
                                                       : "???";
    std::string words;
    if ((behaviour_ & D3DCREATE_PUREDEVICE) != 0)
        words += "PURE";
    if ((behaviour_ & D3DCREATE_MULTITHREADED) != 0)
        words += " MT";
    if ((behaviour_ & D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0)
        words += " HWVP";
    if ((behaviour_ & D3DCREATE_MIXED_VERTEXPROCESSING) != 0)
        words += " MIXVP";
    if ((behaviour_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0)
        words += " SWVP";
    description_ = std::string(id.Description) + " (" + type + "-" + words + ")";
}

bool SgDX8Renderer::CheckDevice() {
    if (device_ == nullptr) {
        return false;
    }
    const HRESULT state = device_->TestCooperativeLevel();
    if (state == D3DERR_DEVICENOTRESET) {
        return ResetDevice();
    }
    return Succeeded(state);
}

bool SgDX8Renderer::ResetDevice() {
    screenPolygonRecord_.ReleaseBuffers();
    lightManager_->ReleaseDefaultPool();
    indexBuffers_->ReleaseDefaultPool();
    vertexBuffers_->ReleaseDefaultPool();
    textureManager_->ReleaseDefaultPool();
    if (currentTarget_ != &backBuffer_) {
        // The device lets go of a rendered texture's surfaces before they are released.
        device_->SetRenderTarget(backBuffer_.color, backBuffer_.depth);
        currentTarget_ = &backBuffer_;
    }
    ReleaseRenderedTextures();
    ReleaseInto(backBuffer_.color);
    ReleaseInto(backBuffer_.depth);
    backBuffer_.pixelFormat.reset();
    if (Failed(device_->Reset(&present_))) {
        return false;
    }
    BuildBackBufferRecord();
    if (!FillTextureFormatTables()) {
        return false;
    }
    RecreateRenderedTextures();
    renderState_->RestoreDefaults();
    pipeline_->RebuildDefaultConfigurations();
    lightManager_->RestoreState();
    SendCameraTransforms();
    return true;
}

SgDX8Renderer::~SgDX8Renderer() {
    if (device_ != nullptr) {
        for (std::uint32_t stage = 0; stage < SgDX8TexturePipelineManager::GetStagesInUse(); ++stage) {
            device_->SetTexture(stage, nullptr);
        }
        device_->SetStreamSource(0, nullptr, 0);
        device_->SetIndices(nullptr, 0);
    }
    pipeline_.reset();
    batch_.clear();
    partitionSets_.clear();
    geometryRecords_.clear();
    // Renderer data of textures and blit sources names this renderer: none may outlive it.
    PurgeAllTextures();
    renderedTextures_.clear();
    SgDX8BltSourceData::PurgeAll();
    textureFormats_.reset();
    screenPolygonRecord_.ReleaseBuffers();
    ReleaseBackBufferRecord();
    currentTarget_ = nullptr;
    vertexBuffers_.reset();
    indexBuffers_.reset();
    renderState_.reset();
    textureManager_.reset();
    lightManager_.reset();
    ReleaseInto(device_);
    adapterList_.reset();
    SgDX8Loader::Unload();
}

void SgDX8Renderer::SetBackgroundColor(float red, float green, float blue) {
    const auto channel = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    backgroundColor_ = 0xFF000000u | channel(red) << 16 | channel(green) << 8 | channel(blue);
}
