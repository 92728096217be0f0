/*
 * Creates a Direct3D 8 device for one adapter and window, and describes it afterwards. Create
 * records the windows and adapter, turns the device mode into a device type and behaviour flags,
 * checks that the adapter offers that type, then packs the caller's size, format, sampling, swap
 * and refresh wishes into a PresentRequest for CreateDeviceWithFallBack. That loop builds the
 * present parameters from the adapter's device description and tries the device, moving on to
 * later modes when a mode fails. Every failure goes through Fail, which keeps the text in failure_
 * and writes it to debug output. CheckCaps, BuildDescription, GetAdapterFormat and Reset read the
 * description, present parameters and device that creation leaves behind; Release drops them.
 */
#include "engine/dx8/SgDX8DeviceSetup.h"

#include <algorithm>
#include <string>

#include "engine/dx8/SgDX8Formats.h"
#include "platform/DebugOutput.h"

using namespace platform::d3d8;

// The arguments of creation that the present-parameter builder reads.
struct SgDX8DeviceSetup::PresentRequest {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t windowFlags;
    std::uint32_t multiSampleCode;
    std::uint32_t framebufferFormat;
    std::uint32_t depthStencilFormat;
    std::uint32_t backBufferCount;
    // Read together with multiSampleCode when the swap effect is chosen.
    std::uint32_t swapEffectCode;
    std::uint32_t refreshRate;
    std::uint32_t intervalCode;
};

namespace {

// Only these three depth formats count as carrying stencil bits; any other format, D16 for one,
// leaves kFlagStencil unset in CheckCaps.
bool HasStencilBits(D3DFORMAT format) {
    return format == D3DFMT_D15S1 || format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4;
}

}  // namespace

SgDX8DeviceSetup::~SgDX8DeviceSetup() { Release(); }

// Keeps at most 255 characters; the "(Creation): " prefix goes only to the debug output, not into
// the returned text.
std::string SgDX8DeviceSetup::ReportFailure(const char* text) {
    std::string kept = std::string(text).substr(0, 255);
    platform::OutputDebugStringA(("(Creation): " + kept + "\n").c_str());
    return kept;
}

bool SgDX8DeviceSetup::Fail(const char* text) {
    failure_ = ReportFailure(text);
    return false;
}

// Returns false with failure_ set on every failed path; CreateDeviceWithFallBack sets its own
// failure text, so its false is passed on as it stands.
bool SgDX8DeviceSetup::Create(IDirect3D8& d3d, const Parameters& parameters) {
    d3d_ = &d3d;
    adapterList_ = std::make_unique<SgDX8AdapterList>(d3d);
    deviceWindow_ = parameters.deviceWindow;
    adapterIndex_ = parameters.adapter;
    focusWindow_ = parameters.focusWindow;
    // DeviceMode returns false for a mode code it does not know; the same call later steps through
    // the fallback modes.
    if (!SgDX8Formats::DeviceMode(parameters.deviceMode, deviceType_, behaviour_)) {
        return Fail("Creation failed: Invalid 3D device type");
    }
    adapter_ = adapterList_->GetAdapter(parameters.adapter);
    if (adapter_ == nullptr) {
        return Fail("Creation failed: Invalid Adapter");
    }
    if (adapter_->GetDevice(deviceType_) == nullptr) {
        return Fail("Creation failed: Invalid 3D device type");
    }
    const PresentRequest request{parameters.width,
                                 parameters.height,
                                 parameters.windowFlags,
                                 parameters.multiSampleCode,
                                 parameters.framebufferFormat,
                                 parameters.depthStencilFormat,
                                 parameters.backBufferCount,
                                 parameters.swapEffectCode,
                                 parameters.refreshRate,
                                 parameters.intervalCode};
    if (!CreateDeviceWithFallBack(parameters.deviceMode, request)) {
        return false;
    }
    if (device_ == nullptr) {
        return Fail("Creation failed: Could not create hardware device");
    }
    return true;
}

// Reuses present_ as the last BuildPresentParameters left it; with no device it returns
// D3DERR_INVALIDCALL and touches nothing.
HRESULT SgDX8DeviceSetup::Reset() { return device_ != nullptr ? device_->Reset(&present_) : D3DERR_INVALIDCALL; }

// The device pointer is nulled after its Release, so a second call, such as the destructor after
// an explicit Release, does not release it again. The description and adapter come from the
// adapter list, which is destroyed here, so they are cleared with it.
void SgDX8DeviceSetup::Release() {
    if (device_ != nullptr) {
        device_->Release();
        device_ = nullptr;
    }
    deviceDescription_ = nullptr;
    adapter_ = nullptr;
    adapterList_.reset();
}

// A windowed device follows the desktop format; a full-screen one uses its back-buffer format.
D3DFORMAT SgDX8DeviceSetup::GetAdapterFormat() const {
    return present_.Windowed != 0 && adapter_ != nullptr ? adapter_->desktop.Format : present_.BackBufferFormat;
}

// Starting at the requested mode, each failed mode moves on to the next one until mode 4 is
// reached. Mode 4 is tried only when it was the request itself: from mode 1 the loop tries 1, 2
// and 3 and then stops. An invalid description or a failed present build is also a failure of that
// mode only, and the loop goes on.
bool SgDX8DeviceSetup::CreateDeviceWithFallBack(std::uint32_t deviceMode, const PresentRequest& request) {
    IDirect3D8* d3d = d3d_;
    std::uint32_t mode = deviceMode;
    for (;;) {
        bool createFailed = false;
        deviceDescription_ = adapter_->GetDevice(deviceType_);
        if (deviceDescription_ == nullptr || !deviceDescription_->hasCaps || deviceDescription_->formats.empty()) {
            Fail("Creation failed: Requested device not valid");
        } else if (BuildPresentParameters(request)) {
            // Kept so that a change to BackBufferCount made by the failed call can be detected.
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
            // Cleared so that a failed attempt leaves no pointer behind for the next mode or for
            // the check in Create.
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
        // Changes deviceType_, so the next pass through the loop looks up the description of the
        // new type.
        SgDX8Formats::DeviceMode(mode, deviceType_, behaviour_);
    }
}

bool SgDX8DeviceSetup::BuildPresentParameters(const PresentRequest& request) {
    IDirect3D8* d3d = d3d_;
    const bool windowed = (request.windowFlags & kWindowFullScreen) == 0;
    const std::uint32_t depth = (request.windowFlags & kWindow16Bit) != 0 ? 16 : 32;
    D3DFORMAT framebuffer = SgDX8Formats::FramebufferFormat(request.framebufferFormat);
    // Code 0 means "choose": a format that matches the desktop, the window mode and the bit depth.
    // A non-zero code is mapped and used without that search.
    if (request.framebufferFormat == 0) {
        framebuffer =
            SgDX8Formats::FindFramebufferFormat(*deviceDescription_, adapter_->desktop.Format, windowed, depth);
        if (framebuffer == D3DFMT_UNKNOWN) {
            Fail("Creation failed: Could not find desired framebuffer format");
            return false;
        }
    }
    // A non-zero depth/stencil code is taken as a D3DFORMAT value as it is, with no mapping.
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
    // Zeroed and rebuilt on every attempt, so fields from an earlier mode cannot carry over.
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

    // An unsupported sample type falls back to none rather than failing; the swap effect has
    // already been chosen from the requested code.
    if (present_.MultiSampleType != D3DMULTISAMPLE_NONE &&
        Failed(d3d->CheckDeviceMultiSampleType(adapterIndex_, deviceType_, framebuffer, present_.Windowed,
                                               present_.MultiSampleType))) {
        present_.MultiSampleType = D3DMULTISAMPLE_NONE;
    }
    // For example, a request of 0 becomes 1 and a request of 5 becomes 3.
    present_.BackBufferCount = std::clamp(present_.BackBufferCount, 1u, 3u);
    if (!windowed) {
        // Full screen needs a listed mode with exactly this width, height and format; there is no
        // nearest-size search.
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
            // With offered rates 60, 75 and 85 and a request of 72, the distances are 12, 3 and
            // 13, so 75 is chosen. Because the test is strict, a tie keeps the rate listed first:
            // 80 between 75 and 85 gives 75.
            for (std::uint32_t offered : mode->refreshRates) {
                const auto distance = [&](std::uint32_t r) { return r > rate ? r - rate : rate - r; };
                if (distance(offered) < distance(best)) {
                    best = offered;
                }
            }
            rate = best;
        }
        // D3DPRESENT_INTERVAL_DEFAULT is zero, so the bitwise test also turns a default interval
        // into INTERVAL_ONE.
        if ((deviceDescription_->caps.PresentationIntervals & present_.FullScreen_PresentationInterval) == 0) {
            present_.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
        }
    } else {
        // Direct3D 8 requires a zero refresh rate and the default interval for windowed devices.
        present_.FullScreen_RefreshRateInHz = 0;
        present_.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    }
    return true;
}

bool SgDX8DeviceSetup::CheckCaps() {
    if (deviceDescription_ == nullptr || !deviceDescription_->hasCaps) {
        return Fail("Creation failed: Could not query device caps");
    }
    const D3DCAPS8& caps = deviceDescription_->caps;
    // At least two blend stages and two simultaneous textures are needed; on failure flags_ keeps
    // its earlier value.
    if (caps.MaxTextureBlendStages < 2 || caps.MaxSimultaneousTextures < 2) {
        return Fail("Creation failed: Device does not support single-pass multi-texture");
    }
    flags_ = kFlagsAfterCapsCheck;
    // The stencil flag needs both an automatic depth buffer and a format that HasStencilBits
    // accepts.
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

void SgDX8DeviceSetup::BuildDescription() {
    description_.clear();
    D3DADAPTER_IDENTIFIER8 id;
    IDirect3D8* d3d = d3d_;
    // On any failure description_ stays empty, since it was cleared above.
    if (d3d == nullptr || Failed(d3d->GetAdapterIdentifier(adapterIndex_, D3DENUM_NO_WHQL_LEVEL, &id))) {
        return;
    }
    // Terminated by hand so that the string built below always ends inside the buffer.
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
    // A pure HAL device with hardware vertex processing gives "name (HAL-PURE HWVP)"; each word
    // except PURE brings its own leading space.
    description_ = std::string(id.Description) + " (" + type + "-" + words + ")";
}
