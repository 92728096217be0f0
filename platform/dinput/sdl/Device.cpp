/*
 * Implements the half that every input device shares: reference counting, checks on the data
 * format and cooperative level, acquisition, a ring buffer of records and the checks on property
 * headers. A device joins the EventPump on construction and leaves it on destruction. OnEvent
 * turns a focus loss on the device's foreground window into lost acquisition and passes every
 * other event to OnInput, where each kind of device calls AddRecord. Calls must come in order:
 * SetDataFormat, buffer size and axis mode before Acquire, then GetDeviceData or GetDeviceState.
 * lost_ makes the first read after a loss answer DIERR_INPUTLOST and later reads
 * DIERR_NOTACQUIRED.
 */
#include "platform/dinput/sdl/Device.h"

#include <algorithm>
#include <new>

#include "platform/EventPump.h"
#include "platform/sdl/SdlApi.h"
#include "platform/sdl/SdlWindow.h"

namespace platform::dinput {

namespace {

// Main thread only, as all input.
std::uint32_t g_sequence = 0;

bool HeaderFits(const DIPROPHEADER* header, std::size_t size) {
    // Both sizes must match exactly, so a DIPROPDWORD passed for a range property is refused.
    return header != nullptr && header->dwHeaderSize == sizeof(DIPROPHEADER) && header->dwSize == size;
}

}  // namespace

Device::Device(const DIDATAFORMAT& format, std::uint32_t subsystems)
    : sdl_(subsystems | SdlUse::kEvents), format_(format), axisMode_((format.dwFlags & DIDF_RELAXIS) != 0 ? 1 : 0) {
    if (sdl_.IsReady()) {
        // Only a device whose SDL use started joins the pump, and the destructor checks the same
        // condition so that removal matches addition.
        EventPump::Instance().AddListener(this);
    }
}

Device::~Device() {
    if (sdl_.IsReady()) {
        EventPump::Instance().RemoveListener(this);
    }
}

std::uint32_t Device::AddRef() { return ++references_; }

std::uint32_t Device::Release() {
    // The count starts at 1 on construction, and the last Release deletes the device through the
    // protected virtual destructor.
    if (--references_ != 0) {
        return references_;
    }
    delete this;
    return 0;
}

HRESULT Device::SetDataFormat(const DIDATAFORMAT* format) {
    if (acquired_) {
        return DIERR_ACQUIRED;
    }
    // The format is compared by address, so only the very object given to the constructor is
    // accepted, not an equal copy.
    if (format != &format_) {
        return DIERR_INVALIDPARAM;
    }
    formatSet_ = true;
    // Setting the format again restores the format's own axis mode, undoing an earlier
    // DIP_AXISMODE change.
    axisMode_ = (format_.dwFlags & DIDF_RELAXIS) != 0 ? DIPROPAXISMODE_REL : DIPROPAXISMODE_ABS;
    return DI_OK;
}

HRESULT Device::SetCooperativeLevel(WindowHandle window, std::uint32_t flags) {
    if (acquired_) {
        return DIERR_ACQUIRED;
    }
    const std::uint32_t sharing = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
    const std::uint32_t focus = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
    // Any bit outside the four DISCL flags is refused. Example:
    // DISCL_NONEXCLUSIVE|DISCL_FOREGROUND (6) passes when a window is given, while
    // DISCL_EXCLUSIVE|DISCL_NONEXCLUSIVE fails oneEach.
    const bool known = (flags & ~(DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND)) == 0;
    const bool oneEach = (sharing == DISCL_EXCLUSIVE || sharing == DISCL_NONEXCLUSIVE) &&
                         (focus == DISCL_FOREGROUND || focus == DISCL_BACKGROUND);
    if (!known || !oneEach || (focus == DISCL_FOREGROUND && window == nullptr)) {
        return DIERR_INVALIDPARAM;
    }
    foreground_ = focus == DISCL_FOREGROUND;
    // Only the id is kept, so that a window closed before the device cannot be reached through it.
    windowId_ = GetSdlWindowId(window);
    return DI_OK;
}

HRESULT Device::SetProperty(DIPROPERTY property, const DIPROPHEADER* header) {
    if (property == DIPROP_BUFFERSIZE || property == DIPROP_AXISMODE) {
        if (!HeaderFits(header, sizeof(DIPROPDWORD)) || header->dwHow != DIPH_DEVICE || header->dwObj != 0) {
            return DIERR_INVALIDPARAM;
        }
        // The header is checked before acquisition, so a malformed header gets DIERR_INVALIDPARAM
        // even while the device is acquired.
        if (acquired_) {
            return DIERR_ACQUIRED;
        }
        const std::uint32_t value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        if (property == DIPROP_AXISMODE) {
            if (value != DIPROPAXISMODE_ABS && value != DIPROPAXISMODE_REL) {
                return DIERR_INVALIDPARAM;
            }
            axisMode_ = value;
            return DI_OK;
        }
        // kMaxBufferSize is 65536. Zero is allowed and turns buffering off, after which
        // GetDeviceData answers DIERR_NOTBUFFERED.
        if (value > kMaxBufferSize) {
            return DIERR_INVALIDPARAM;
        }
        // The new vector is sized before the swap, so a failed allocation leaves the old buffer
        // and its records untouched.
        std::vector<DIDEVICEOBJECTDATA> records;
        try {
            records.resize(value);
        } catch (const std::bad_alloc&) {
            return DIERR_OUTOFMEMORY;
        }
        records_.swap(records);
        // The old records are discarded and the ring restarts empty.
        EmptyBuffer();
        return DI_OK;
    }
    if (property == DIPROP_RANGE) {
        if (!HeaderFits(header, sizeof(DIPROPRANGE)) ||
            (header->dwHow != DIPH_DEVICE && header->dwHow != DIPH_BYOFFSET)) {
            return DIERR_INVALIDPARAM;
        }
        const DIPROPRANGE& range = *reinterpret_cast<const DIPROPRANGE*>(header);
        // A range must not be empty: lMin equal to lMax is refused.
        if (range.lMin >= range.lMax) {
            return DIERR_INVALIDPARAM;
        }
        return SetRange(range);
    }
    return DIERR_UNSUPPORTED;
}

HRESULT Device::GetProperty(DIPROPERTY property, DIPROPHEADER* header) {
    if (property == DIPROP_BUFFERSIZE || property == DIPROP_AXISMODE) {
        if (!HeaderFits(header, sizeof(DIPROPDWORD)) || header->dwHow != DIPH_DEVICE || header->dwObj != 0) {
            return DIERR_INVALIDPARAM;
        }
        reinterpret_cast<DIPROPDWORD*>(header)->dwData =
            property == DIPROP_AXISMODE ? axisMode_ : static_cast<std::uint32_t>(records_.size());
        return DI_OK;
    }
    if (property == DIPROP_RANGE) {
        // Reading a range needs one axis named by offset; DIPH_DEVICE is accepted only when
        // setting a range.
        if (!HeaderFits(header, sizeof(DIPROPRANGE)) || header->dwHow != DIPH_BYOFFSET) {
            return DIERR_INVALIDPARAM;
        }
        return GetRange(*reinterpret_cast<DIPROPRANGE*>(header));
    }
    return DIERR_UNSUPPORTED;
}

HRESULT Device::GetObjectInfo(DIDEVICEOBJECTINSTANCE* info, std::uint32_t object, std::uint32_t how) {
    if (info == nullptr || info->dwSize != sizeof(DIDEVICEOBJECTINSTANCE) || how != DIPH_BYOFFSET) {
        return DIERR_INVALIDPARAM;
    }
    DIDEVICEOBJECTINSTANCE found{};
    found.dwSize = sizeof(DIDEVICEOBJECTINSTANCE);
    // dwOfs is filled in beforehand, so FindObject only adds the type and name; info is written
    // only on success.
    found.dwOfs = object;
    if (!FindObject(object, found)) {
        return DIERR_OBJECTNOTFOUND;
    }
    *info = found;
    return DI_OK;
}

HRESULT Device::Acquire() {
    if (!formatSet_) {
        return DIERR_INVALIDPARAM;
    }
    if (acquired_) {
        return S_FALSE;
    }
    // This is checked before the focus, so an unplugged controller answers DIERR_INPUTLOST even
    // when the window lacks the focus.
    if (!IsAttached()) {
        return DIERR_INPUTLOST;
    }
    if (foreground_ && !SdlWindowHasFocus(windowId_)) {
        return DIERR_OTHERAPPHASPRIO;
    }
    acquired_ = true;
    lost_ = false;
    // A fresh acquisition starts with an empty buffer and clears any pending lost report.
    EmptyBuffer();
    OnAcquired();
    return DI_OK;
}

HRESULT Device::Unacquire() {
    if (!acquired_) {
        return DI_NOEFFECT;
    }
    acquired_ = false;
    lost_ = false;
    EmptyBuffer();
    return DI_OK;
}

HRESULT Device::Poll() {
    if (!acquired_) {
        return NotAcquiredResult();
    }
    const HRESULT result = PollInput();
    // PollInput may call LoseAcquisition, so acquisition is checked again, and the lost report
    // then replaces PollInput's result.
    if (!acquired_) {
        // The device went away while it was read.
        return NotAcquiredResult();
    }
    return result;
}

HRESULT Device::GetDeviceData(std::uint32_t recordSize, DIDEVICEOBJECTDATA* data, std::uint32_t* count,
                              std::uint32_t flags) {
    if (recordSize != sizeof(DIDEVICEOBJECTDATA) || count == nullptr || (flags & ~DIGDD_PEEK) != 0) {
        return DIERR_INVALIDPARAM;
    }
    if (!acquired_) {
        *count = 0;
        return NotAcquiredResult();
    }
    // A zero buffer size is reported only once the device is acquired; an unacquired device
    // answers with its acquisition error first.
    if (records_.empty()) {
        *count = 0;
        return DIERR_NOTBUFFERED;
    }
    // Example: capacity 8, first_ 6, count_ 3, *count 10. taken is 3, read from slots 6, 7 and 0;
    // without PEEK, first_ becomes 1 and count_ becomes 0.
    const std::size_t taken = std::min<std::size_t>(*count, count_);
    // With null data the records are counted and, without PEEK, dropped unread.
    for (std::size_t i = 0; i < taken && data != nullptr; ++i) {
        data[i] = records_[(first_ + i) % records_.size()];
    }
    *count = static_cast<std::uint32_t>(taken);
    // The flag is captured before the reset, so the read that drains the buffer still reports the
    // overflow; a PEEK keeps the flag for the next read.
    const bool overflowed = overflowed_;
    if ((flags & DIGDD_PEEK) == 0) {
        first_ = (first_ + taken) % records_.size();
        count_ -= taken;
        overflowed_ = false;
    }
    return overflowed ? DI_BUFFEROVERFLOW : DI_OK;
}

HRESULT Device::GetDeviceState(std::uint32_t size, void* data) {
    // An unset format counts as an invalid call and is checked before acquisition.
    if (data == nullptr || size != format_.dwDataSize || !formatSet_) {
        return DIERR_INVALIDPARAM;
    }
    if (!acquired_) {
        return NotAcquiredResult();
    }
    FillState(data);
    return DI_OK;
}

void Device::OnEvent(const SDL_Event& event) {
    // Only an acquired foreground device on the window that lost the focus loses acquisition, and
    // that event is not passed on to OnInput.
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && foreground_ &&
        event.window.windowID == windowId_ && acquired_) {
        LoseAcquisition();
        return;
    }
    OnInput(event);
}

void Device::AddRecord(std::uint32_t offset, std::uint32_t data, std::uint32_t timeStamp, std::uint32_t sequence) {
    if (!acquired_ || records_.empty()) {
        return;
    }
    // A full ring keeps its oldest records and drops the new one, marking the overflow for the
    // next GetDeviceData.
    if (count_ == records_.size()) {
        overflowed_ = true;
        return;
    }
    // Example: capacity 4, first_ 3, count_ 2: the record is written at slot (3+2)%4 = 1.
    records_[(first_ + count_) % records_.size()] = DIDEVICEOBJECTDATA{offset, data, timeStamp, sequence};
    ++count_;
}

void Device::LoseAcquisition() {
    acquired_ = false;
    lost_ = true;
    EmptyBuffer();
}

// Because of the pre-increment, the first number handed out is 1, and the counter wraps after 2^32
// events.
std::uint32_t Device::NextSequence() { return ++g_sequence; }

HRESULT Device::NotAcquiredResult() {
    // Clearing lost_ here makes DIERR_INPUTLOST a one-time answer.
    if (lost_) {
        lost_ = false;
        return DIERR_INPUTLOST;
    }
    return DIERR_NOTACQUIRED;
}

void Device::EmptyBuffer() {
    first_ = 0;
    count_ = 0;
    overflowed_ = false;
}

}  // namespace platform::dinput
