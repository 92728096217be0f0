#pragma once
// How the renderer's device comes to be and is reset: the adapter list, the device mode with its
// fall-back chain (a failed mode 0 tries 1, 2 and 3; the reference device only when asked for),
// the present parameters, the capability check and the device's description. A failed step
// leaves its text (the last one of the chain) with the setup; each text also goes to the
// debugger output as "(Creation): <text>".

#include <cstdint>
#include <memory>
#include <string>

#include "engine/dx8/SgDX8AdapterList.h"
#include "platform/d3d8/D3D8.h"

class SgDX8DeviceSetup {
public:
    // What a renderer is made for. The defaults are the application's: the first adapter, device
    // mode 0, formats chosen (0), interval code 1, swap-effect code 0, no multisampling, one back
    // buffer and the default refresh rate (0xFFFFFFFF: unlimited).
    struct Parameters {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t windowFlags = 0;
        platform::d3d8::WindowHandle deviceWindow = nullptr;
        platform::d3d8::WindowHandle focusWindow = nullptr;
        std::uint32_t adapter = 0;
        std::uint32_t deviceMode = 0;
        std::uint32_t framebufferFormat = 0;
        std::uint32_t depthStencilFormat = 0;
        std::uint32_t intervalCode = 1;
        std::uint32_t swapEffectCode = 0;
        std::uint32_t multiSampleCode = 0;
        std::uint32_t backBufferCount = 1;
        std::uint32_t refreshRate = 0;
    };

    // Window flags.
    static constexpr std::uint32_t kWindowNoDepth = 0x01;
    static constexpr std::uint32_t kWindowFullScreen = 0x04;
    static constexpr std::uint32_t kWindowStencil = 0x08;
    static constexpr std::uint32_t kWindow16Bit = 0x10;
    // Renderer flags set by the capability check.
    static constexpr std::uint32_t kFlagsAfterCapsCheck = 0x6D;
    static constexpr std::uint32_t kFlagSquareTexturesOnly = 0x02;
    static constexpr std::uint32_t kFlagStencil = 0x80;
    static constexpr std::uint32_t kFlagWBuffer = 0x100;

    SgDX8DeviceSetup() = default;
    ~SgDX8DeviceSetup();
    SgDX8DeviceSetup(const SgDX8DeviceSetup&) = delete;
    SgDX8DeviceSetup& operator=(const SgDX8DeviceSetup&) = delete;

    // Makes the device on `d3d` (which outlives the setup); false with the failure text set.
    bool Create(platform::d3d8::IDirect3D8& d3d, const Parameters& parameters);
    // Sets the renderer flags from the device's capabilities; false (text set) without them or
    // with fewer than two texture stages.
    bool CheckCaps();
    // Describes the device from its adapter (see GetDescription).
    void BuildDescription();
    // Resets the device with the kept present parameters.
    platform::d3d8::HRESULT Reset();
    // Releases the device and the adapter list.
    void Release();

    const std::string& GetFailure() const { return failure_; }
    // A creation failure's text as kept (at most 255 characters), after sending
    // "(Creation): <text>" to the debugger output.
    static std::string ReportFailure(const char* text);
    platform::d3d8::IDirect3DDevice8* GetDevice() const { return device_; }
    const platform::d3d8::D3DPRESENT_PARAMETERS& GetPresentParameters() const { return present_; }
    platform::d3d8::D3DDEVTYPE GetDeviceType() const { return deviceType_; }
    std::uint32_t GetBehaviourFlags() const { return behaviour_; }
    std::uint32_t GetAdapterIndex() const { return adapterIndex_; }
    const SgDX8AdapterList::Adapter* GetAdapter() const { return adapter_; }
    const SgDX8AdapterList::DeviceDescription* GetDeviceDescription() const { return deviceDescription_; }
    // "<adapter> (<type>-<behaviour>)"; empty when the adapter cannot be described.
    const std::string& GetDescription() const { return description_; }
    std::uint32_t GetFlags() const { return flags_; }
    std::uint32_t GetMaxVertexBlendMatrices() const { return maxVertexBlendMatrices_; }
    bool HasMipCubeMaps() const { return mipCubeMaps_; }
    // The format the device's textures are checked against: the desktop's windowed, the back
    // buffer's full screen.
    platform::d3d8::D3DFORMAT GetAdapterFormat() const;

private:
    struct PresentRequest;
    bool Fail(const char* text);
    bool CreateDeviceWithFallBack(std::uint32_t deviceMode, const PresentRequest& request);
    bool BuildPresentParameters(const PresentRequest& request);

    platform::d3d8::IDirect3D8* d3d_ = nullptr;
    platform::d3d8::IDirect3DDevice8* device_ = nullptr;  // counted
    platform::d3d8::WindowHandle deviceWindow_ = nullptr;
    platform::d3d8::WindowHandle focusWindow_ = nullptr;
    std::uint32_t adapterIndex_ = 0;
    platform::d3d8::D3DDEVTYPE deviceType_ = platform::d3d8::D3DDEVTYPE_HAL;
    std::uint32_t behaviour_ = 0;
    platform::d3d8::D3DPRESENT_PARAMETERS present_{};
    std::unique_ptr<SgDX8AdapterList> adapterList_;
    const SgDX8AdapterList::Adapter* adapter_ = nullptr;
    const SgDX8AdapterList::DeviceDescription* deviceDescription_ = nullptr;
    std::string description_;
    std::string failure_;
    std::uint32_t flags_ = 0;
    std::uint32_t maxVertexBlendMatrices_ = 0;
    bool mipCubeMaps_ = false;
};
