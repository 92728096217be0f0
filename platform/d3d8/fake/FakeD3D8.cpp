/*
 * Stands in for Direct3D 8 by recording calls and answering them from one process-wide script.
 * CreateFake makes the FakeD3D8 factory, whose adapter queries read g_script.adapters.
 * CreateDevice builds a FakeDevice from a copy of one adapter and the caller's parameters. The
 * device forwards each call to DeviceCore for the rules, and its hooks add the adapter's formats,
 * the scripted failures and the row padding. Every fake object shares the script, the log, the
 * counters, the live-object count and the tag counter, and ResetFake puts all of these but the
 * live count back to their starting values.
 */
#include "platform/d3d8/fake/FakeD3D8.h"

#include <algorithm>
#include <cstdio>

#include "platform/d3d8/DeviceCore.h"

namespace platform::d3d8::fake {

namespace {

// The single script that every fake object reads. FailsNow and NextAnswer consume its entries, so
// the script changes as calls are made.
FakeScript g_script;
// One text line per recorded call, in call order, added only while g_textLog is on.
std::vector<std::string> g_log;
// Counted even when the text log is off, so a long run can be measured without building strings.
CallCounts g_counts;
bool g_textLog = true;
// The factory, each device and each tracked resource add one here and take it away when they go;
// LiveObjectCount reports the sum.
int g_live = 0;
// Tracked resources are tagged from 1 upward, and Arg writes #0 for a null resource.
std::uint32_t g_nextTag = 1;

// Turns one logged argument into text. The overload is picked by static type, which is why callers
// cast enums to std::uint32_t first.
std::string Arg(std::uint32_t value) { return std::to_string(value); }
std::string Arg(std::int32_t value) { return std::to_string(value); }
// %g gives the short form: 1.0f is written as "1" and 0.5f as "0.5".
std::string Arg(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}
// A resource is logged by its tag, not its address, so the same calls after ResetFake give the
// same lines.
std::string Arg(const Resource* resource) {
    std::string text = "#";
    text += std::to_string(resource != nullptr ? resource->GetTag() : 0);
    return text;
}
// Any other pointer is logged only as present or null.
std::string Arg(const void* pointer) { return pointer != nullptr ? "ptr" : "null"; }

// Counts the call first, then builds "name(arg, arg)" only when the text log is on.
template <class... Args>
void Record(const char* name, const Args&... args) {
    ++g_counts.calls;
    if (!g_textLog) {
        return;
    }
    std::string line = name;
    line += '(';
    // The fold that follows puts ", " before every argument but the first. For example,
    // Record("Draw", 4u, 2u) gives "Draw(4, 2)", and Record("BeginScene") gives "BeginScene()".
    bool first = true;
    ((line += (first ? "" : ", ") + Arg(args), first = false), ...);
    line += ')';
    g_log.push_back(std::move(line));
}

// True (and the entry consumed) when the script makes this call fail once.
bool FailsNow(const char* name) {
    // failOnce is a list of call names. Only the first match is removed, so a name listed twice
    // makes the next two such calls fail.
    auto it = std::find(g_script.failOnce.begin(), g_script.failOnce.end(), name);
    if (it == g_script.failOnce.end()) {
        return false;
    }
    g_script.failOnce.erase(it);
    return true;
}

// Answers from the front of a queue and falls back to D3D_OK when it is empty. With {E_FAIL}, the
// first call gets E_FAIL and every later one gets D3D_OK.
HRESULT NextAnswer(std::vector<HRESULT>& answers) {
    if (answers.empty()) {
        return D3D_OK;
    }
    const HRESULT answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

bool Contains(const std::vector<D3DFORMAT>& formats, D3DFORMAT format) {
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// Records every call a caller makes and answers as the script says; the rules of each call are
// the device core's.
class FakeDevice final : public DeviceCore {
public:
    // HAL devices take the adapter's halCaps and any other type takes refCaps. The adapter arrives
    // by value, so later edits to the script's adapter do not reach this device.
    FakeDevice(FakeAdapter adapter, D3DDEVTYPE type, D3DPRESENT_PARAMETERS& parameters)
        : DeviceCore(type == D3DDEVTYPE_HAL ? adapter.halCaps : adapter.refCaps), adapter_(std::move(adapter)) {
        ++g_live;
        // Start calls the NewBackBuffer hook, so it has to run here, after adapter_ is set. Inside
        // DeviceCore's constructor the call would not reach this class.
        Start(parameters);
    }
    ~FakeDevice() override {
        // Stop runs while the object is still a FakeDevice, so OnResourceDestroyed below still
        // takes each released resource off g_live.
        Stop();
        --g_live;
    }

    // --- ResourceObserver
    void OnResourceCall(const Resource& resource, const char* call) override { Record(call, &resource); }
    // Balances the increment made in Tracked.
    void OnResourceDestroyed(Resource& resource) override {
        DeviceCore::OnResourceDestroyed(resource);
        --g_live;
    }

    // --- Lifecycle
    HRESULT TestCooperativeLevel() override {
        // Each call takes the next scripted cooperative-level answer.
        Record("TestCooperativeLevel");
        return NextAnswer(g_script.cooperativeLevel);
    }
    // Logs 0x0 for a null pointer, and rejects null before a scripted answer is consumed. A
    // scripted failure returns without the core touching the device.
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override {
        Record("Reset", parameters != nullptr ? parameters->BackBufferWidth : 0u,
               parameters != nullptr ? parameters->BackBufferHeight : 0u);
        if (parameters == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        const HRESULT answer = NextAnswer(g_script.resetResults);
        return Failed(answer) ? answer : DeviceCore::Reset(parameters);
    }
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override {
        Record("GetDeviceCaps");
        return DeviceCore::GetDeviceCaps(caps);
    }
    HRESULT BeginScene() override { return Simple("BeginScene"); }
    HRESULT EndScene() override { return Simple("EndScene"); }
    // Present, like BeginScene and EndScene, only records the call and can fail once by script.
    HRESULT Present(const RECT*, const RECT*, WindowHandle, const void*) override { return Simple("Present"); }
    HRESULT Clear(std::uint32_t count, const RECT* rects, std::uint32_t flags, std::uint32_t color, float z,
                  std::uint32_t stencil) override {
        // Only whether rectangles were passed is logged, not their contents.
        Record("Clear", count, static_cast<const void*>(rects), flags, color, z, stencil);
        return FailsNow("Clear") ? E_FAIL : D3D_OK;
    }
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override {
        // A null viewport is neither logged nor counted, but the core still gets it and refuses
        // it.
        if (viewport != nullptr) {
            Record("SetViewport", viewport->X, viewport->Y, viewport->Width, viewport->Height, viewport->MinZ,
                   viewport->MaxZ);
        }
        return DeviceCore::SetViewport(viewport);
    }

    // --- Render targets
    HRESULT GetRenderTarget(IDirect3DSurface8** surface) override {
        Record("GetRenderTarget");
        // The scripted failure is consumed only for a non-null out-pointer. Refused then answers
        // like the core does when there is no target: E_FAIL with a null surface.
        return surface != nullptr && FailsNow("GetRenderTarget") ? Refused(surface)
                                                                 : DeviceCore::GetRenderTarget(surface);
    }
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) override {
        Record("GetDepthStencilSurface");
        // The entry is only consumed while a depth target exists, so a device without depth still
        // gets the core's NOTFOUND and the entry stays for later.
        return surface != nullptr && DepthTarget() != nullptr && FailsNow("GetDepthStencilSurface")
                   ? Refused(surface)
                   : DeviceCore::GetDepthStencilSurface(surface);
    }
    HRESULT SetRenderTarget(IDirect3DSurface8* color, IDirect3DSurface8* depth) override {
        Record("SetRenderTarget", color, depth);
        // The scripted failure is taken before the core checks the arguments, so even an invalid
        // call can use it up.
        return FailsNow("SetRenderTarget") ? E_FAIL : DeviceCore::SetRenderTarget(color, depth);
    }

    // --- State
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
        // Counted the same way Record counts, but built by hand so all sixteen matrix values
        // follow the state number, as in "SetTransform(s, 1, 0, 0, 0, 0, 1, ...)".
        if (matrix != nullptr) {
            ++g_counts.calls;
        }
        if (matrix != nullptr && g_textLog) {
            std::string line = "SetTransform(" + Arg(static_cast<std::uint32_t>(state));
            for (const auto& row : matrix->m) {
                for (float v : row) {
                    line += ", " + Arg(v);
                }
            }
            g_log.push_back(line + ")");
        }
        return DeviceCore::SetTransform(state, matrix);
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) override {
        Record("SetRenderState", static_cast<std::uint32_t>(state), value);
        return DeviceCore::SetRenderState(state, value);
    }
    HRESULT SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE state, std::uint32_t value) override {
        Record("SetTextureStageState", stage, static_cast<std::uint32_t>(state), value);
        return DeviceCore::SetTextureStageState(stage, state, value);
    }
    HRESULT SetTexture(std::uint32_t stage, IDirect3DBaseTexture8* texture) override {
        Record("SetTexture", stage, texture);
        return DeviceCore::SetTexture(stage, texture);
    }
    HRESULT SetMaterial(const D3DMATERIAL8* material) override {
        // Only the diffuse colour is logged.
        if (material != nullptr) {
            Record("SetMaterial", material->Diffuse.r, material->Diffuse.g, material->Diffuse.b, material->Diffuse.a);
        }
        return DeviceCore::SetMaterial(material);
    }
    HRESULT SetLight(std::uint32_t index, const D3DLIGHT8* light) override {
        // Only the index and the light type are logged, and a null light is not recorded.
        if (light != nullptr) {
            Record("SetLight", index, static_cast<std::uint32_t>(light->Type));
        }
        return DeviceCore::SetLight(index, light);
    }
    HRESULT LightEnable(std::uint32_t index, std::int32_t enable) override {
        Record("LightEnable", index, enable);
        return DeviceCore::LightEnable(index, enable);
    }
    HRESULT SetVertexShader(std::uint32_t handle) override {
        Record("SetVertexShader", handle);
        return DeviceCore::SetVertexShader(handle);
    }
    HRESULT SetPixelShader(std::uint32_t handle) override {
        Record("SetPixelShader", handle);
        return DeviceCore::SetPixelShader(handle);
    }

    // --- Drawing
    HRESULT SetStreamSource(std::uint32_t stream, IDirect3DVertexBuffer8* buffer, std::uint32_t stride) override {
        Record("SetStreamSource", stream, buffer, stride);
        return DeviceCore::SetStreamSource(stream, buffer, stride);
    }
    HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, std::uint32_t baseVertex) override {
        Record("SetIndices", buffer, baseVertex);
        return DeviceCore::SetIndices(buffer, baseVertex);
    }
    // The draw and its primitive count are counted even when the call is scripted to fail. No
    // stream or index checks are made here.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t start, std::uint32_t count) override {
        Record("DrawPrimitive", static_cast<std::uint32_t>(type), start, count);
        CountDraw(count);
        return FailsNow("DrawPrimitive") ? E_FAIL : D3D_OK;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::uint32_t minIndex, std::uint32_t vertexCount,
                                 std::uint32_t startIndex, std::uint32_t count) override {
        Record("DrawIndexedPrimitive", static_cast<std::uint32_t>(type), minIndex, vertexCount, startIndex, count);
        CountDraw(count);
        return FailsNow("DrawIndexedPrimitive") ? E_FAIL : D3D_OK;
    }

    // --- Resources
    HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override {
        // Any scripted failure comes through CheckVertexBuffer, after the core's own checks. A
        // call with a null out-pointer therefore leaves the failOnce entry unused.
        Record("CreateVertexBuffer", length, usage, fvf, static_cast<std::uint32_t>(pool));
        return DeviceCore::CreateVertexBuffer(length, usage, fvf, pool, buffer);
    }
    HRESULT CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override {
        Record("CreateIndexBuffer", length, usage, static_cast<std::uint32_t>(format),
               static_cast<std::uint32_t>(pool));
        return DeviceCore::CreateIndexBuffer(length, usage, format, pool, buffer);
    }
    HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) override {
        Record("CreateTexture", width, height, levels, usage, static_cast<std::uint32_t>(format),
               static_cast<std::uint32_t>(pool));
        return DeviceCore::CreateTexture(width, height, levels, usage, format, pool, texture);
    }
    HRESULT CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DCubeTexture8** texture) override {
        Record("CreateCubeTexture", edge, levels, usage, static_cast<std::uint32_t>(format),
               static_cast<std::uint32_t>(pool));
        return DeviceCore::CreateCubeTexture(edge, levels, usage, format, pool, texture);
    }
    HRESULT CreateImageSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                               IDirect3DSurface8** surface) override {
        Record("CreateImageSurface", width, height, static_cast<std::uint32_t>(format));
        return DeviceCore::CreateImageSurface(width, height, format, surface);
    }
    HRESULT CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) override {
        Record("CreateDepthStencilSurface", width, height, static_cast<std::uint32_t>(format),
               static_cast<std::uint32_t>(multiSample));
        return DeviceCore::CreateDepthStencilSurface(width, height, format, multiSample, surface);
    }
    HRESULT CopyRects(IDirect3DSurface8* source, const RECT* rects, std::uint32_t count, IDirect3DSurface8* dest,
                      const POINT* points) override {
        Record("CopyRects", source, count, dest);
        return DeviceCore::CopyRects(source, rects, count, dest, points);
    }

protected:
    // --- Hooks: the adapter's formats, the script's failures and row padding.
    IDirect3DSurface8* NewBackBuffer(D3DPRESENT_PARAMETERS& parameters) override {
        // A zero size means 640 by 480; the chosen size is not written back into the parameters.
        const std::uint32_t width = parameters.BackBufferWidth != 0 ? parameters.BackBufferWidth : 640;
        const std::uint32_t height = parameters.BackBufferHeight != 0 ? parameters.BackBufferHeight : 480;
        // The core takes this surface's one reference. Its rows carry the script's padding, as
        // other uncompressed surfaces do.
        return new IDirect3DSurface8(width, height, parameters.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                     nullptr, g_script.rowPadding);
    }
    // A scripted failure here is reported as out of video memory.
    HRESULT CheckVertexBuffer(std::uint32_t, std::uint32_t, std::uint32_t, D3DPOOL) override {
        return FailsNow("CreateVertexBuffer") ? D3DERR_OUTOFVIDEOMEMORY : D3D_OK;
    }
    HRESULT CheckIndexBuffer(std::uint32_t, std::uint32_t, D3DFORMAT, D3DPOOL) override {
        return FailsNow("CreateIndexBuffer") ? D3DERR_OUTOFVIDEOMEMORY : D3D_OK;
    }
    // The format must be in textureFormats, and a render-target texture must also be in
    // renderTargetFormats. A format refusal is INVALIDCALL and leaves the failOnce entry in place.
    HRESULT CheckTexture(std::uint32_t, std::uint32_t, std::uint32_t usage, D3DFORMAT format, D3DPOOL) override {
        if (!Contains(adapter_.textureFormats, format) ||
            ((usage & D3DUSAGE_RENDERTARGET) != 0 && !Contains(adapter_.renderTargetFormats, format))) {
            return D3DERR_INVALIDCALL;
        }
        return FailsNow("CreateTexture") ? D3DERR_OUTOFVIDEOMEMORY : D3D_OK;
    }
    HRESULT CheckCubeTexture(std::uint32_t, std::uint32_t, D3DFORMAT format, D3DPOOL) override {
        // Cube textures need the adapter flag and a texture format, and are then subject to the
        // script.
        if (!adapter_.cubeTextures || !Contains(adapter_.textureFormats, format)) {
            return D3DERR_INVALIDCALL;
        }
        return FailsNow("CreateCubeTexture") ? D3DERR_OUTOFVIDEOMEMORY : D3D_OK;
    }
    HRESULT CheckImageSurface(std::uint32_t, std::uint32_t, D3DFORMAT) override {
        // Unlike the buffers, a scripted image-surface failure is INVALIDCALL.
        return FailsNow("CreateImageSurface") ? D3DERR_INVALIDCALL : D3D_OK;
    }
    HRESULT CheckDepthStencilSurface(std::uint32_t, std::uint32_t, D3DFORMAT format, D3DMULTISAMPLE_TYPE) override {
        // The || short-circuits, so an unknown depth format is refused before the failOnce entry
        // is looked at.
        return !Contains(adapter_.depthFormats, format) || FailsNow("CreateDepthStencilSurface") ? D3DERR_INVALIDCALL
                                                                                                 : D3D_OK;
    }
    std::uint32_t RowPadding() const override { return g_script.rowPadding; }
    // The first resource tracked after ResetFake is logged as #1, the next as #2, and so on.
    void Tracked(Resource& resource) override {
        ++g_live;
        resource.SetTag(g_nextTag++);
    }

private:
    static void CountDraw(std::uint32_t primitives) {
        ++g_counts.draws;
        g_counts.primitives += primitives;
    }
    // Records the call by name and fails it with E_FAIL when the script names it.
    HRESULT Simple(const char* name) {
        Record(name);
        return FailsNow(name) ? E_FAIL : D3D_OK;
    }
    // Clears the out-pointer so the caller never sees a stale surface beside the error.
    static HRESULT Refused(IDirect3DSurface8** surface) {
        *surface = nullptr;
        return E_FAIL;
    }

    FakeAdapter adapter_;
};

// The factory: adapters, modes and format support come from g_script.adapters, indexed by adapter
// number.
class FakeD3D8 final : public IDirect3D8 {
public:
    FakeD3D8() { ++g_live; }
    ~FakeD3D8() override { --g_live; }

    // The adapter count is the size of the script's adapter list.
    std::uint32_t GetAdapterCount() override {
        Record("GetAdapterCount");
        return static_cast<std::uint32_t>(g_script.adapters.size());
    }
    HRESULT GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags, D3DADAPTER_IDENTIFIER8* id) override {
        Record("GetAdapterIdentifier", adapter, flags);
        const FakeAdapter* a = Find(adapter);
        // A bad index, a null record or a scripted failure all answer INVALIDCALL.
        if (a == nullptr || id == nullptr || FailsNow("GetAdapterIdentifier")) {
            return D3DERR_INVALIDCALL;
        }
        *id = D3DADAPTER_IDENTIFIER8{};
        // snprintf cuts a long description down to the field and ends it with a terminator.
        std::snprintf(id->Description, sizeof id->Description, "%s", a->description.c_str());
        std::snprintf(id->Driver, sizeof id->Driver, "fake");
        return D3D_OK;
    }
    std::uint32_t GetAdapterModeCount(std::uint32_t adapter) override {
        Record("GetAdapterModeCount", adapter);
        const FakeAdapter* a = Find(adapter);
        return a != nullptr ? static_cast<std::uint32_t>(a->modes.size()) : 0;
    }
    // Not recorded; a mode index past the list is INVALIDCALL.
    HRESULT EnumAdapterModes(std::uint32_t adapter, std::uint32_t mode, D3DDISPLAYMODE* displayMode) override {
        const FakeAdapter* a = Find(adapter);
        if (a == nullptr || displayMode == nullptr || mode >= a->modes.size()) {
            return D3DERR_INVALIDCALL;
        }
        *displayMode = a->modes[mode];
        return D3D_OK;
    }
    HRESULT GetAdapterDisplayMode(std::uint32_t adapter, D3DDISPLAYMODE* displayMode) override {
        Record("GetAdapterDisplayMode", adapter);
        const FakeAdapter* a = Find(adapter);
        if (a == nullptr || displayMode == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *displayMode = a->desktop;
        return D3D_OK;
    }
    HRESULT CheckDeviceType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            std::int32_t windowed) override {
        const FakeAdapter* a = Find(adapter);
        if (a == nullptr || !HasType(*a, type)) {
            return D3DERR_NOTAVAILABLE;
        }
        // A display format is accepted if any listed mode or the desktop uses it.
        const bool displayOk = std::any_of(a->modes.begin(), a->modes.end(),
                                           [&](const D3DDISPLAYMODE& m) { return m.Format == displayFormat; }) ||
                               a->desktop.Format == displayFormat;
        // Full screen the display shows the back buffer as it is.
        const bool sameDepth = windowed != 0
                                   ? FormatBytesPerPixel(displayFormat) == FormatBytesPerPixel(backBufferFormat)
                                   : displayFormat == backBufferFormat;
        return displayOk && sameDepth && Contains(a->backBufferFormats, backBufferFormat) ? D3D_OK
                                                                                          : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceFormat(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT, std::uint32_t usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
        const FakeAdapter* a = Find(adapter);
        if (a == nullptr || !HasType(*a, type)) {
            return D3DERR_NOTAVAILABLE;
        }
        bool ok = false;
        // Checks are made in order: depth usage first, then cube support, then render target, then
        // plain texture. A format asked for with both RENDERTARGET and DEPTHSTENCIL is checked
        // against depthFormats only.
        if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0) {
            ok = Contains(a->depthFormats, checkFormat);
        } else if (resourceType == D3DRTYPE_CUBETEXTURE && !a->cubeTextures) {
            ok = false;
        } else if ((usage & D3DUSAGE_RENDERTARGET) != 0) {
            ok = Contains(a->renderTargetFormats, checkFormat);
        } else {
            ok = Contains(a->textureFormats, checkFormat);
        }
        return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceMultiSampleType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT, std::int32_t,
                                       D3DMULTISAMPLE_TYPE multiSample) override {
        Record("CheckDeviceMultiSampleType", adapter, static_cast<std::uint32_t>(type),
               static_cast<std::uint32_t>(multiSample));
        const FakeAdapter* a = Find(adapter);
        if (a == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // No multisampling always passes; any other type passes when its enum value is at most the
        // adapter's maxMultiSample.
        return multiSample == D3DMULTISAMPLE_NONE || multiSample <= a->maxMultiSample ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDepthStencilMatch(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT,
                                   D3DFORMAT depthStencilFormat) override {
        const FakeAdapter* a = Find(adapter);
        return a != nullptr && HasType(*a, type) && Contains(a->depthFormats, depthStencilFormat) ? D3D_OK
                                                                                                  : D3DERR_NOTAVAILABLE;
    }
    HRESULT GetDeviceCaps(std::uint32_t adapter, D3DDEVTYPE type, D3DCAPS8* caps) override {
        const FakeAdapter* a = Find(adapter);
        if (a == nullptr || caps == nullptr || !HasType(*a, type)) {
            return D3DERR_NOTAVAILABLE;
        }
        *caps = type == D3DDEVTYPE_HAL ? a->halCaps : a->refCaps;
        return D3D_OK;
    }
    // Logs the back-buffer count and depth format from the parameters, or 0 when they are null.
    HRESULT CreateDevice(std::uint32_t adapter, D3DDEVTYPE type, WindowHandle focusWindow, std::uint32_t behaviourFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override {
        Record("CreateDevice", adapter, static_cast<std::uint32_t>(type), behaviourFlags,
               parameters != nullptr ? parameters->BackBufferCount : 0u,
               parameters != nullptr ? static_cast<std::uint32_t>(parameters->AutoDepthStencilFormat) : 0u);
        const FakeAdapter* a = Find(adapter);
        if (a == nullptr || parameters == nullptr || device == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *device = nullptr;
        // Refused behaviour bits, a refused device type or a scripted failure all answer
        // NOTAVAILABLE. The failOnce entry is consumed only if the earlier tests pass.
        if ((behaviourFlags & g_script.refusedBehaviourBits) != 0 || (type == D3DDEVTYPE_HAL && g_script.refuseHal) ||
            (type == D3DDEVTYPE_REF && g_script.refuseRef) || FailsNow("CreateDevice")) {
            return D3DERR_NOTAVAILABLE;
        }
        // Too many back buffers: the count is lowered to the script's limit and the call fails.
        // With a limit of 1 and a request of 3, the parameters come back with 1 and the call is
        // INVALIDCALL, so a retry with them can succeed.
        if (parameters->BackBufferCount > g_script.maxBackBufferCount) {
            parameters->BackBufferCount = g_script.maxBackBufferCount;
            return D3DERR_INVALIDCALL;
        }
        *device = new FakeDevice(*a, type, *parameters);
        return D3D_OK;
    }

private:
    // Out-of-range indices give null, which every caller turns into an error.
    static const FakeAdapter* Find(std::uint32_t adapter) {
        return adapter < g_script.adapters.size() ? &g_script.adapters[adapter] : nullptr;
    }
    static bool HasType(const FakeAdapter& a, D3DDEVTYPE type) {
        // A type other than HAL or REF is never supported.
        return (type == D3DDEVTYPE_HAL && a.hasHal) || (type == D3DDEVTYPE_REF && a.hasRef);
    }
};

IDirect3D8* CreateFake(std::uint32_t sdkVersion) {
    // Logged even when creation is refused.
    Record("Direct3DCreate8", sdkVersion);
    // Creation fails with null when the script says so or the version differs from
    // D3D_SDK_VERSION.
    if (g_script.createFails || sdkVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    return new FakeD3D8();
}

// The backend record must reflect the script when LoadLibraryA asks, so it is rebuilt each time.
Backend g_backend{"fake", true, &CreateFake};

}  // namespace

// Only these fields are set; every other field stays as D3DCAPS8's construction leaves it.
D3DCAPS8 FakeAdapter::DefaultCaps(D3DDEVTYPE type) {
    D3DCAPS8 caps;
    caps.DeviceType = type;
    caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    caps.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE;
    caps.SrcBlendCaps = 0x7FF;
    caps.DestBlendCaps = 0x7FF;
    caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                       D3DPTEXTURECAPS_PROJECTED | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP;
    caps.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_INDEPENDENTUV;
    caps.TextureOpCaps = 0x3FFF;
    // Textures may be up to 2048 by 2048, with eight stages and eight lights.
    caps.MaxTextureWidth = 2048;
    caps.MaxTextureHeight = 2048;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxActiveLights = 8;
    caps.MaxVertexBlendMatrices = 4;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFF;
    return caps;
}

FakeScript& Script() { return g_script; }
// Handed out as mutable, so a caller can clear or edit the log between steps.
std::vector<std::string>& Log() { return g_log; }
const CallCounts& Counts() { return g_counts; }
void SetTextLog(bool on) { g_textLog = on; }

// g_live is left alone, since the objects it counts may still exist.
void ResetFake() {
    g_script = FakeScript{};
    g_log.clear();
    g_counts = CallCounts{};
    g_textLog = true;
    g_nextTag = 1;
}

// Keeps the lines that start with the prefix: "Set" matches both SetTexture(...) and
// SetRenderState(...).
std::vector<std::string> LogLines(const std::string& prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : g_log) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

int LiveObjectCount() { return g_live; }

// Refreshed from the script on every call, so script changes made after start-up are seen; without
// hasEntry the backend has no create function.
const Backend& FakeBackend() {
    g_backend.loadable = g_script.loadable;
    g_backend.create = g_script.hasEntry ? &CreateFake : nullptr;
    return g_backend;
}

}  // namespace platform::d3d8::fake
