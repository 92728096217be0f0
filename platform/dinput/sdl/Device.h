#pragma once
// What every input device of the layer shares: references, data format, cooperative level,
// acquisition with focus loss, the record buffer and the property header checks. Private to the
// input layer; the kinds of device supply their input, their state and their objects.

#include <cstdint>
#include <vector>

#include "platform/dinput/DirectInput.h"
#include "platform/sdl/EventListener.h"
#include "platform/sdl/SdlUse.h"

namespace platform::dinput {

class Device : public IDirectInputDevice7, public EventListener {
public:
    // Records a device may keep at most; a larger buffer size is refused.
    static constexpr std::uint32_t kMaxBufferSize = 1u << 16;

    // `format` is the one data format this kind of device accepts. The device listens to the
    // pump from construction on; IsReady is false when SDL could not start `subsystems`.
    Device(const DIDATAFORMAT& format, std::uint32_t subsystems);
    bool IsReady() const { return sdl_.IsReady(); }

    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override;
    HRESULT SetCooperativeLevel(WindowHandle window, std::uint32_t flags) override;
    HRESULT SetProperty(DIPROPERTY property, const DIPROPHEADER* header) override;
    HRESULT GetProperty(DIPROPERTY property, DIPROPHEADER* header) override;
    HRESULT GetObjectInfo(DIDEVICEOBJECTINSTANCE* info, std::uint32_t object, std::uint32_t how) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT Poll() override;
    HRESULT GetDeviceData(std::uint32_t recordSize, DIDEVICEOBJECTDATA* data, std::uint32_t* count,
                          std::uint32_t flags) override;
    HRESULT GetDeviceState(std::uint32_t size, void* data) override;

    void OnEvent(const SDL_Event& event) final;

protected:
    ~Device() override;

    // --- Supplied by each kind of device ---
    // Input of the pump other than focus changes; the device updates its state and, while
    // acquired, adds records.
    virtual void OnInput(const SDL_Event& event) = 0;
    // Writes the immediate state (the data format's size) of an acquired device.
    virtual void FillState(void* data) = 0;
    // Describes the object at `offset`; false when the device has none there.
    virtual bool FindObject(std::uint32_t offset, DIDEVICEOBJECTINSTANCE& info) const = 0;
    // The range of the axis at `offset` (DIPH_BYOFFSET) or of every axis (DIPH_DEVICE).
    virtual HRESULT SetRange(const DIPROPRANGE& range) { return DIERR_UNSUPPORTED; }
    virtual HRESULT GetRange(DIPROPRANGE& range) const { return DIERR_UNSUPPORTED; }
    // False when the device has gone away (a controller that was unplugged).
    virtual bool IsAttached() const { return true; }
    virtual void OnAcquired() {}
    virtual HRESULT PollInput() { return DI_NOEFFECT; }

    // --- For the kinds of device ---
    bool IsAcquired() const { return acquired_; }
    std::uint32_t AxisMode() const { return axisMode_; }
    // Appends a record while acquired; a full buffer drops it and reports the overflow later.
    void AddRecord(std::uint32_t offset, std::uint32_t data, std::uint32_t timeStamp, std::uint32_t sequence);
    // The focus or the device went away: not acquired, buffer emptied, the next read reports it.
    void LoseAcquisition();
    // A number for the records of one input event, shared by all devices.
    static std::uint32_t NextSequence();

private:
    HRESULT NotAcquiredResult();
    void EmptyBuffer();

    SdlUse sdl_;
    const DIDATAFORMAT& format_;
    std::uint32_t references_ = 1;
    bool formatSet_ = false;
    bool acquired_ = false;
    bool lost_ = false;
    bool foreground_ = false;
    std::uint32_t windowId_ = 0;
    std::uint32_t axisMode_;
    // Ring of records: capacity = size of the vector.
    std::vector<DIDEVICEOBJECTDATA> records_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    bool overflowed_ = false;
};

}  // namespace platform::dinput
