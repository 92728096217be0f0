/*
 * Tests of the DirectInput 7 layer: creating the interface and devices, the checks on each setup
 * call, and what keyboard, mouse and controller devices report. The fixture opens a window,
 * creates an IDirectInput7 and gives the window focus. Each test injects synthetic input with the
 * Push helpers or a VirtualController, then calls Pump so the event pump delivers it. It then
 * reads either the buffered records from GetDeviceData or the snapshot from GetDeviceState. A
 * device takes its data format, cooperative level and buffer size before Acquire, because the
 * setup test shows all three are refused once the device is acquired.
 */
#include "platform/dinput/DirectInput.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/EventPump.h"
#include "platform/Window.h"
#include "platform/dinput/ScanCodes.h"
#include "platform/dinput/SyntheticInput.h"
#include "tests/support/DirectInputPtr.h"

namespace direct_input_test {

namespace {

using namespace platform::dinput;

using halvorn::test::DevicePtr;
using halvorn::test::InputPtr;

// Nonexclusive foreground cooperation, which the tests use by default. A device set up this way is
// unacquired when the window loses focus.
constexpr std::uint32_t kForeground = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;

// The header addresses the whole device: dwObj 0 with DIPH_DEVICE. Its two size fields match
// DIPROPDWORD, and the setup test corrupts them one at a time to check that the layer validates
// them.
DIPROPDWORD DwordProperty(std::uint32_t value) {
    DIPROPDWORD property{};
    property.diph = {sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE};
    property.dwData = value;
    return property;
}

// Range properties apply to one axis, so the object is named by its offset in the data format,
// such as DIJOFS_X, with DIPH_BYOFFSET.
DIPROPRANGE RangeProperty(std::uint32_t offset, std::int32_t min, std::int32_t max) {
    DIPROPRANGE property{};
    property.diph = {sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), offset, DIPH_BYOFFSET};
    property.lMin = min;
    property.lMax = max;
    return property;
}

// Pushed input and focus changes reach the devices only when this runs. Every test pushes first
// and pumps before reading.
void Pump() { platform::EventPump::Instance().Pump(); }

// Keeps only the offset and data of a record, so expected sequences can be written as brace lists.
// The defaulted == and the << operator let gtest compare and print them.
struct Record {
    std::uint32_t offset;
    std::int32_t data;
    bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Record& record) {
    return out << "{" << record.offset << ", " << record.data << "}";
}

class DirectInputTest : public ::testing::Test {
protected:
    // Focus is given last so that foreground devices created in the test can be acquired. Without
    // focus, Acquire answers DIERR_OTHERAPPHASPRIO.
    void SetUp() override {
        window_ = platform::CreateWindow("Halvorn", 640, 480);
        ASSERT_NE(window_, nullptr);
        IDirectInput7* input = nullptr;
        ASSERT_EQ(DirectInputCreateEx(nullptr, DIRECTINPUT_VERSION, &input), DI_OK);
        input_.reset(input);
        SetFocus(true);
    }

    // The focus change is only pushed, so the pump is needed before any device sees it.
    void SetFocus(bool gained) {
        ASSERT_TRUE(PushFocusChange(window_.get(), gained));
        Pump();
    }

    // Uses EXPECT rather than ASSERT so it can still return a value. On failure the pointer is
    // null and callers check it.
    DevicePtr Create(const GUID& guid) {
        IDirectInputDevice7* device = nullptr;
        EXPECT_EQ(input_->CreateDeviceEx(guid, &device), DI_OK);
        return DevicePtr(device);
    }

    // A device set up the way the input module does it, acquired.
    DevicePtr Ready(const GUID& guid, const DIDATAFORMAT& format, std::uint32_t bufferSize,
                    std::uint32_t cooperation = kForeground) {
        // Applies the same order of setup calls as the input module: format, cooperation, buffer
        // size, then Acquire. A buffer size of 0 leaves the device unbuffered, so only
        // GetDeviceState can read it.
        DevicePtr device = Create(guid);
        if (device == nullptr) {
            return device;
        }
        EXPECT_EQ(device->SetDataFormat(&format), DI_OK);
        EXPECT_EQ(device->SetCooperativeLevel(window_.get(), cooperation), DI_OK);
        const DIPROPDWORD size = DwordProperty(bufferSize);
        EXPECT_EQ(device->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);
        EXPECT_EQ(device->Acquire(), DI_OK);
        return device;
    }

    // count goes in as the capacity and comes back as the number of records filled. Only that many
    // are converted. dwData is cast to signed so that relative mouse moves read as negative
    // numbers, for example -3 rather than 4294967293.
    static std::vector<Record> Read(IDirectInputDevice7* device, std::uint32_t max = 512, HRESULT* result = nullptr,
                                    std::uint32_t flags = 0) {
        std::vector<DIDEVICEOBJECTDATA> data(max);
        std::uint32_t count = max;
        const HRESULT hr = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data.data(), &count, flags);
        if (result != nullptr) {
            *result = hr;
        }
        std::vector<Record> records;
        for (std::uint32_t i = 0; i < count; ++i) {
            records.push_back({data[i].dwOfs, static_cast<std::int32_t>(data[i].dwData)});
        }
        return records;
    }

    // Keeps the whole record, including dwSequence and dwTimeStamp, for the tests that check
    // ordering.
    static std::vector<DIDEVICEOBJECTDATA> ReadRaw(IDirectInputDevice7* device) {
        std::vector<DIDEVICEOBJECTDATA> data(512);
        std::uint32_t count = 512;
        EXPECT_TRUE(SUCCEEDED(device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data.data(), &count, 0)));
        data.resize(count);
        return data;
    }

    platform::UniqueWindow window_;
    InputPtr input_;
};

// Only version 0x0700 creates an interface. Older and newer versions get distinct errors and leave
// the out pointer null.
TEST(DirectInputCreation, AcceptsOnlyTheVersionItImplements) {
    struct Case {
        std::uint32_t version;
        HRESULT result;
    };
    for (const Case c :
         {Case{0x0700, DI_OK}, Case{0x0500, DIERR_OLDDIRECTINPUTVERSION}, Case{0x0800, DIERR_BETADIRECTINPUTVERSION}}) {
        IDirectInput7* input = nullptr;
        EXPECT_EQ(DirectInputCreateEx(nullptr, c.version, &input), c.result) << std::hex << c.version;
        EXPECT_EQ(input != nullptr, c.result == DI_OK);
        if (input != nullptr) {
            // A count of 0 from Release shows the created interface held exactly one reference.
            EXPECT_EQ(input->Release(), 0u);
        }
    }
    // A null out pointer is refused before anything is created.
    EXPECT_EQ(DirectInputCreateEx(nullptr, DIRECTINPUT_VERSION, nullptr), DIERR_INVALIDPARAM);
}

TEST_F(DirectInputTest, DeviceSetUpChecksItsArgumentsAndItsState) {
    IDirectInputDevice7* none = nullptr;
    // An unknown GUID is refused and leaves the out pointer cleared.
    EXPECT_EQ(input_->CreateDeviceEx(GUID{1, 2, 3, {4}}, &none), DIERR_DEVICENOTREG);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(input_->CreateDeviceEx(GUID_SysKeyboard, nullptr), DIERR_INVALIDPARAM);

    DevicePtr keyboard = Create(GUID_SysKeyboard);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->Acquire(), DIERR_INVALIDPARAM) << "no data format yet";
    // A keyboard refuses the mouse data format.
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIMouse), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);

    EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, kForeground), DIERR_INVALIDPARAM);
    // Exclusive and nonexclusive together are refused, as are neither foreground nor background,
    // and an unknown bit such as 0x100.
    EXPECT_EQ(keyboard->SetCooperativeLevel(window_.get(), DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetCooperativeLevel(window_.get(), DISCL_NONEXCLUSIVE), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetCooperativeLevel(window_.get(), kForeground | 0x100), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetCooperativeLevel(window_.get(), kForeground), DI_OK);

    DIPROPDWORD size = DwordProperty(512);
    // A dwSize that does not match DIPROPDWORD is refused even though the rest of the header is
    // sound.
    size.diph.dwSize = sizeof(DIPROPRANGE);
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DIERR_INVALIDPARAM);
    size = DwordProperty(512);
    size.diph.dwHeaderSize = 8;
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DIERR_INVALIDPARAM);
    // 65537 entries is refused, while 512 below is accepted.
    size = DwordProperty((1u << 16) + 1);
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, nullptr), DIERR_INVALIDPARAM);
    size = DwordProperty(512);
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);
    DIPROPDWORD got = DwordProperty(0);
    EXPECT_EQ(keyboard->GetProperty(DIPROP_BUFFERSIZE, &got.diph), DI_OK);
    EXPECT_EQ(got.dwData, 512u);

    std::uint8_t keys[256];
    // State reads need an acquired device.
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    // A second Acquire succeeds with S_FALSE rather than DI_OK.
    EXPECT_EQ(keyboard->Acquire(), S_FALSE) << "acquired already";
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DIERR_ACQUIRED);
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
    EXPECT_EQ(keyboard->SetCooperativeLevel(window_.get(), kForeground), DIERR_ACQUIRED);
    // The keyboard state must be exactly 256 bytes, so 255 is refused.
    EXPECT_EQ(keyboard->GetDeviceState(255, keys), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    std::uint32_t count = 1;
    DIDEVICEOBJECTDATA record{};
    // A record size of 12 does not match DIDEVICEOBJECTDATA, so the read is refused.
    EXPECT_EQ(keyboard->GetDeviceData(12, &record, &count, 0), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->Unacquire(), DI_OK);
    // Unacquiring an unacquired device answers DI_NOEFFECT.
    EXPECT_EQ(keyboard->Unacquire(), DI_NOEFFECT);

    DevicePtr unbuffered = Ready(GUID_SysMouse, c_dfDIMouse, 0);
    // The mouse was given a buffer size of 0, so buffered reads fail with DIERR_NOTBUFFERED.
    EXPECT_EQ(unbuffered->GetDeviceData(sizeof(record), &record, &count, 0), DIERR_NOTBUFFERED);
}

TEST_F(DirectInputTest, KeyboardRecordsEachKeyChangeAndKeepsTheKeysThatAreDown) {
    // Six inputs are pushed but four records are expected. Auto-repeat is not a change, and F16
    // has no DirectInput code, so neither is recorded.
    DevicePtr keyboard = Ready(GUID_SysKeyboard, c_dfDIKeyboard, 512);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_TRUE(PushKey(DIK_A, true));
    ASSERT_TRUE(PushKeyUsage(229, true));  // right shift by its USB usage number
    ASSERT_TRUE(PushKeyRepeat(DIK_A));     // the system's auto-repeat is not a key change
    ASSERT_TRUE(PushKey(DIK_A, false));
    ASSERT_TRUE(PushKeyUsage(107, true));  // F16 has no key code
    ASSERT_TRUE(PushKey(DIK_RCONTROL, true));
    Pump();

    const std::vector<DIDEVICEOBJECTDATA> records = ReadRaw(keyboard.get());
    ASSERT_EQ(records.size(), 4u);
    // Keyboard offsets are the scan codes: DIK_A is 30, DIK_RSHIFT is 54 and DIK_RCONTROL is 157.
    // Down reads 0x80 and up reads 0.
    const Record expected[] = {{30, 0x80}, {54, 0x80}, {30, 0}, {157, 0x80}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ((Record{records[i].dwOfs, static_cast<std::int32_t>(records[i].dwData)}), expected[i]) << i;
        if (i > 0) {
            // Sequence numbers strictly increase across key records. Timestamps only never
            // decrease, because several events can share a tick.
            EXPECT_GT(records[i].dwSequence, records[i - 1].dwSequence);
            EXPECT_GE(records[i].dwTimeStamp, records[i - 1].dwTimeStamp);
        }
    }
    EXPECT_TRUE(Read(keyboard.get()).empty()) << "records are taken once";

    std::uint8_t keys[256];
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    for (int code = 0; code < 256; ++code) {
        // A is released again, so only right shift and right control remain down. F16 left no mark
        // in the 256-byte state.
        const bool down = code == DIK_RSHIFT || code == DIK_RCONTROL;
        EXPECT_EQ(keys[code], down ? 0x80 : 0) << code;
    }
}

TEST_F(DirectInputTest, FullBufferKeepsTheOldestRecordsAndReportsTheLossOnce) {
    // The buffer holds 4 records but six changes arrive, Q, W and E each down and up. The oldest
    // four are kept and E's two records are lost.
    DevicePtr keyboard = Ready(GUID_SysKeyboard, c_dfDIKeyboard, 4);
    ASSERT_NE(keyboard, nullptr);
    for (const std::uint8_t key : {DIK_Q, DIK_W, DIK_E}) {
        ASSERT_TRUE(PushKey(key, true));
        ASSERT_TRUE(PushKey(key, false));
    }
    Pump();

    HRESULT result = DIERR_GENERIC;
    // A peek of 2 returns the first two records without removing them, and it already reports the
    // overflow.
    EXPECT_EQ(Read(keyboard.get(), 2, &result, DIGDD_PEEK), (std::vector<Record>{{DIK_Q, 0x80}, {DIK_Q, 0}}));
    EXPECT_EQ(result, DI_BUFFEROVERFLOW);
    // The real read returns all four and reports the overflow again. The next read finds nothing
    // and answers DI_OK, so the loss is cleared by a read that removes records, not by a peek.
    EXPECT_EQ(Read(keyboard.get(), 512, &result),
              (std::vector<Record>{{DIK_Q, 0x80}, {DIK_Q, 0}, {DIK_W, 0x80}, {DIK_W, 0}}));
    EXPECT_EQ(result, DI_BUFFEROVERFLOW);
    EXPECT_TRUE(Read(keyboard.get(), 512, &result).empty());
    EXPECT_EQ(result, DI_OK);

    // Null data drops records unread.
    ASSERT_TRUE(PushKey(DIK_R, true));
    ASSERT_TRUE(PushKey(DIK_R, false));
    Pump();
    std::uint32_t count = 1;
    // A null buffer with count 1 discards one record, R's key-down. count stays 1, and only R's
    // key-up is left.
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &count, 0), DI_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Read(keyboard.get()), (std::vector<Record>{{DIK_R, 0}}));
}

TEST_F(DirectInputTest, LosingTheFocusUnacquiresForegroundDevicesUntilTheWindowHasItAgain) {
    DevicePtr keyboard = Ready(GUID_SysKeyboard, c_dfDIKeyboard, 512);
    DevicePtr background = Ready(GUID_SysKeyboard, c_dfDIKeyboard, 512, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_NE(background, nullptr);
    ASSERT_TRUE(PushKey(DIK_A, true));
    // A was pushed but the focus change is pumped in the same pass, so the foreground device loses
    // both its acquisition and the record.
    SetFocus(false);

    HRESULT result = DI_OK;
    EXPECT_TRUE(Read(keyboard.get(), 512, &result).empty()) << "the buffer goes with the acquisition";
    EXPECT_EQ(result, DIERR_INPUTLOST);
    // The first read after the loss gives DIERR_INPUTLOST, and every later one gives
    // DIERR_NOTACQUIRED.
    Read(keyboard.get(), 512, &result);
    EXPECT_EQ(result, DIERR_NOTACQUIRED) << "the loss is reported once";
    std::uint8_t keys[256];
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    // The background device keeps its acquisition and its buffered record.
    EXPECT_EQ(Read(background.get()), (std::vector<Record>{{DIK_A, 0x80}})) << "background devices stay";

    // A key that goes down meanwhile is in the state once the device is acquired again.
    ASSERT_TRUE(PushKey(DIK_B, true));
    SetFocus(true);
    // After reacquiring, the buffer starts empty. The state still shows A down, since A was never
    // released, and B, which went down while unfocused.
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    EXPECT_TRUE(Read(keyboard.get()).empty());
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    EXPECT_EQ(keys[DIK_A], 0x80);
    EXPECT_EQ(keys[DIK_B], 0x80);
    EXPECT_EQ(keys[DIK_C], 0);
}

TEST_F(DirectInputTest, MouseRecordsMovementWheelAndButtonsAndItsStateSumsTheMovement) {
    DevicePtr mouse = Ready(GUID_SysMouse, c_dfDIMouse, 512);
    ASSERT_NE(mouse, nullptr);
    // The 9 only fills dwData so that the read-back can be seen to overwrite it.
    DIPROPDWORD mode = DwordProperty(9);
    EXPECT_EQ(mouse->GetProperty(DIPROP_AXISMODE, &mode.diph), DI_OK);
    EXPECT_EQ(mode.dwData, DIPROPAXISMODE_REL) << "the mouse format starts relative";

    ASSERT_TRUE(PushMouseMotion(5, -3));
    ASSERT_TRUE(PushMouseMotion(7, 0));
    // Wheel steps are scaled by 120, so 1 becomes 120 and -2 becomes -240.
    ASSERT_TRUE(PushMouseWheel(1));
    ASSERT_TRUE(PushMouseWheel(-2));
    ASSERT_TRUE(PushMouseButton(0, true));
    ASSERT_TRUE(PushMouseButton(0, false));
    ASSERT_TRUE(PushMouseButton(1, true));
    ASSERT_TRUE(PushMouseButton(2, true));
    ASSERT_TRUE(PushMouseButton(3, true));
    Pump();

    const std::vector<DIDEVICEOBJECTDATA> raw = ReadRaw(mouse.get());
    std::vector<Record> records;
    for (const DIDEVICEOBJECTDATA& r : raw) {
        records.push_back({r.dwOfs, static_cast<std::int32_t>(r.dwData)});
    }
    // The second motion, (7, 0), gives only an X record, so a zero delta produces no record.
    EXPECT_EQ(records, (std::vector<Record>{{DIMOFS_X, 5},
                                            {DIMOFS_Y, -3},
                                            {DIMOFS_X, 7},
                                            {DIMOFS_Z, 120},
                                            {DIMOFS_Z, -240},
                                            {DIMOFS_BUTTON0, 0x80},
                                            {DIMOFS_BUTTON0, 0},
                                            {DIMOFS_BUTTON1, 0x80},
                                            {DIMOFS_BUTTON2, 0x80},
                                            {DIMOFS_BUTTON3, 0x80}}));
    ASSERT_EQ(raw.size(), 10u);
    // X and Y from one motion event share a sequence number. The next event's records get a later
    // one.
    EXPECT_EQ(raw[0].dwSequence, raw[1].dwSequence) << "X and Y of one motion go together";
    EXPECT_LT(raw[1].dwSequence, raw[2].dwSequence);

    DIMOUSESTATE state{};
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    // The state sums the deltas since the last read: X 5+7=12, Y -3, Z 120-240=-120. Button 0 went
    // down and up, so it reads 0.
    EXPECT_EQ(state.lX, 12);
    EXPECT_EQ(state.lY, -3);
    EXPECT_EQ(state.lZ, -120);
    EXPECT_EQ(state.rgbButtons[0], 0);
    EXPECT_EQ(state.rgbButtons[1], 0x80);
    EXPECT_EQ(state.rgbButtons[2], 0x80);
    EXPECT_EQ(state.rgbButtons[3], 0x80);
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 0) << "relative state: movement since the last read";
    EXPECT_EQ(state.lZ, 0);
}

TEST_F(DirectInputTest, MouseInAbsoluteModeReportsTheSummedPosition) {
    DevicePtr mouse = Create(GUID_SysMouse);
    ASSERT_NE(mouse, nullptr);
    ASSERT_EQ(mouse->SetDataFormat(&c_dfDIMouse), DI_OK);
    ASSERT_EQ(mouse->SetCooperativeLevel(window_.get(), kForeground), DI_OK);
    const DIPROPDWORD size = DwordProperty(16);
    ASSERT_EQ(mouse->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);
    DIPROPDWORD mode = DwordProperty(2);
    // 2 is neither the absolute nor the relative axis mode, so it is refused.
    EXPECT_EQ(mouse->SetProperty(DIPROP_AXISMODE, &mode.diph), DIERR_INVALIDPARAM);
    mode = DwordProperty(DIPROPAXISMODE_ABS);
    ASSERT_EQ(mouse->SetProperty(DIPROP_AXISMODE, &mode.diph), DI_OK);
    ASSERT_EQ(mouse->Acquire(), DI_OK);

    ASSERT_TRUE(PushMouseMotion(5, 0));
    ASSERT_TRUE(PushMouseMotion(7, 0));
    Pump();
    // In absolute mode each X record carries the running position, 5 and then 5+7=12, rather than
    // the delta.
    EXPECT_EQ(Read(mouse.get()), (std::vector<Record>{{DIMOFS_X, 5}, {DIMOFS_X, 12}}));
    DIMOUSESTATE state{};
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 12);
    // Absolute state is a position, so a second read still gives 12 instead of resetting to 0.
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 12);
}

TEST_F(DirectInputTest, TheCursorPutSomewhereMovesNothingAndLaterMotionIsMovementAgain) {
    DevicePtr mouse = Ready(GUID_SysMouse, c_dfDIMouse, 512);
    ASSERT_NE(mouse, nullptr);
    // Warps produce no records.
    platform::WarpCursor(window_.get(), 320, 240);
    platform::WarpCursor(window_.get(), 10, 20);
    Pump();
    EXPECT_TRUE(Read(mouse.get()).empty());
    // The warp's own motion report is used up: motion ending at its target counts again.
    ASSERT_TRUE(PushMouseMotion(1, 2, window_.get(), 11, 22));
    // These motions carry explicit cursor positions, 11,22 and back to the warp target 10,20, and
    // both count as movement.
    ASSERT_TRUE(PushMouseMotion(-1, -2, window_.get(), 10, 20));
    Pump();
    EXPECT_EQ(Read(mouse.get()), (std::vector<Record>{{DIMOFS_X, 1}, {DIMOFS_Y, 2}, {DIMOFS_X, -1}, {DIMOFS_Y, -2}}));
}

TEST_F(DirectInputTest, MotionReportedBeforeAWarpsEchoKeepsItsMovement) {
    // A real display queues the mouse's motion before the motion a warp causes, and SDL, which
    // forgot the cursor's position when it warped, reports that first motion as no movement.
    DevicePtr mouse = Ready(GUID_SysMouse, c_dfDIMouse, 512);
    ASSERT_NE(mouse, nullptr);
    // Warps the cursor to 320,240 before each frame's motion, as a game recentring the cursor
    // would.
    platform::WarpCursor(window_.get(), 320, 240);
    Pump();
    ASSERT_TRUE(Read(mouse.get()).empty());
    for (int frame = 0; frame < 3; ++frame) {
        // SDL reports (0, 0) here, but the cursor went from the warp target 320,240 to 323,239.
        // The layer derives the records X 3 and Y -1 from the position.
        ASSERT_TRUE(PushMouseMotion(0, 0, window_.get(), 323, 239));
        ASSERT_TRUE(PushMouseMotion(2, 0, window_.get(), 325, 239));
        // The warp back to 320,240 adds nothing. Repeating the frame three times shows the result
        // holds after each warp.
        platform::WarpCursor(window_.get(), 320, 240);
        Pump();
        EXPECT_EQ(Read(mouse.get()), (std::vector<Record>{{DIMOFS_X, 3}, {DIMOFS_Y, -1}, {DIMOFS_X, 2}}))
            << "frame " << frame;
    }
}

// The instance GUIDs of every controller attached now.
std::vector<GUID> Controllers(IDirectInput7* input) {
    // The lambda captures nothing, so it converts to the plain callback pointer EnumDevices takes.
    // The vector travels through the void pointer.
    std::vector<GUID> found;
    const auto collect = [](const DIDEVICEINSTANCE* instance, void* reference) {
        static_cast<std::vector<GUID>*>(reference)->push_back(instance->guidInstance);
        return DIENUM_CONTINUE;
    };
    EXPECT_EQ(input->EnumDevices(DIDEVTYPE_JOYSTICK, collect, &found, DIEDFL_ATTACHEDONLY), DI_OK);
    return found;
}

TEST_F(DirectInputTest, EnumerationListsKeyboardMouseThenControllersAndStopsWhenAsked) {
    // One attached controller, so type 0, which means every type, lists keyboard, mouse and then
    // joystick.
    VirtualController controller(2, 4, 0);
    ASSERT_TRUE(controller.IsAttached());
    std::vector<std::uint32_t> types;
    const auto collect = [](const DIDEVICEINSTANCE* instance, void* reference) {
        static_cast<std::vector<std::uint32_t>*>(reference)->push_back(instance->dwDevType);
        return DIENUM_CONTINUE;
    };
    EXPECT_EQ(input_->EnumDevices(0, collect, &types, DIEDFL_ATTACHEDONLY), DI_OK);
    EXPECT_EQ(types, (std::vector<std::uint32_t>{DIDEVTYPE_KEYBOARD, DIDEVTYPE_MOUSE, DIDEVTYPE_JOYSTICK}));

    int calls = 0;
    const auto stop = [](const DIDEVICEINSTANCE*, void* reference) {
        ++*static_cast<int*>(reference);
        return DIENUM_STOP;
    };
    // The callback asks to stop after the first device, so it runs once and the call still returns
    // DI_OK.
    EXPECT_EQ(input_->EnumDevices(0, stop, &calls, 0), DI_OK);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(input_->EnumDevices(0, nullptr, nullptr, 0), DIERR_INVALIDPARAM);
    // 9 is not an accepted device type, so the call is refused.
    EXPECT_EQ(input_->EnumDevices(9, collect, &types, 0), DIERR_INVALIDPARAM);
    EXPECT_EQ(Controllers(input_.get()).size(), 1u);
}

TEST_F(DirectInputTest, ControllerReportsItsObjectsAndItsStateInTheSetRanges) {
    // The object checks below show this controller has six axes, buttons 0 to 14, and one point of
    // view.
    VirtualController controller(6, 15, 1);
    ASSERT_TRUE(controller.IsAttached());
    const std::vector<GUID> found = Controllers(input_.get());
    ASSERT_EQ(found.size(), 1u);
    DevicePtr pad = Create(found[0]);
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(pad->SetDataFormat(&c_dfDIJoystick), DI_OK);
    ASSERT_EQ(pad->SetCooperativeLevel(window_.get(), kForeground), DI_OK);
    const DIPROPDWORD size = DwordProperty(64);
    ASSERT_EQ(pad->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);

    DIPROPRANGE range = RangeProperty(DIJOFS_X, 0, 0);
    // Axes start with the range 0 to 65535.
    ASSERT_EQ(pad->GetProperty(DIPROP_RANGE, &range.diph), DI_OK);
    EXPECT_EQ(range.lMin, 0);
    EXPECT_EQ(range.lMax, 65535);
    // Six axes: X to Rz are there, the sliders are not.
    const std::uint32_t axes[] = {DIJOFS_X,  DIJOFS_Y,  DIJOFS_Z,         DIJOFS_RX,
                                  DIJOFS_RY, DIJOFS_RZ, DIJOFS_SLIDER(0), DIJOFS_SLIDER(1)};
    for (std::size_t i = 0; i < 8; ++i) {
        range = RangeProperty(axes[i], -32767, 32768);
        // Only the six present axes accept the range. The two slider offsets answer
        // DIERR_OBJECTNOTFOUND.
        EXPECT_EQ(pad->SetProperty(DIPROP_RANGE, &range.diph), i < 6 ? DI_OK : DIERR_OBJECTNOTFOUND) << i;
    }
    range = RangeProperty(DIJOFS_X, 5, 5);
    // A range whose minimum equals its maximum is empty and refused.
    EXPECT_EQ(pad->SetProperty(DIPROP_RANGE, &range.diph), DIERR_INVALIDPARAM) << "empty range";

    DIDEVICEOBJECTINSTANCE info{};
    info.dwSize = sizeof(info);
    EXPECT_EQ(pad->GetObjectInfo(&info, DIJOFS_POV(0), DIPH_BYOFFSET), DI_OK);
    EXPECT_EQ(info.dwType, DIDFT_POV);
    EXPECT_EQ(pad->GetObjectInfo(&info, DIJOFS_POV(1), DIPH_BYOFFSET), DIERR_OBJECTNOTFOUND);
    EXPECT_EQ(pad->GetObjectInfo(&info, DIJOFS_BUTTON(14), DIPH_BYOFFSET), DI_OK);
    EXPECT_EQ(pad->GetObjectInfo(&info, DIJOFS_BUTTON(15), DIPH_BYOFFSET), DIERR_OBJECTNOTFOUND);
    // A dwSize that does not match the structure makes GetObjectInfo refuse the call.
    info.dwSize = 4;
    EXPECT_EQ(pad->GetObjectInfo(&info, DIJOFS_X, DIPH_BYOFFSET), DIERR_INVALIDPARAM);

    ASSERT_EQ(pad->Acquire(), DI_OK);
    ASSERT_TRUE(controller.SetAxis(0, 16384));
    ASSERT_TRUE(controller.SetAxis(1, -32768));
    ASSERT_TRUE(controller.SetAxis(2, 32767));
    ASSERT_TRUE(controller.SetAxis(3, 0));
    ASSERT_TRUE(controller.SetAxis(4, -1));
    ASSERT_TRUE(controller.SetAxis(5, 100));
    ASSERT_TRUE(controller.SetHat(0, VirtualController::kHatUp | VirtualController::kHatRight));
    ASSERT_TRUE(controller.SetButton(3, true));
    // Poll reads the controller directly, so the state below is current without a pump.
    ASSERT_EQ(pad->Poll(), DI_OK);

    // -32767..32768 is SDL's scale moved up by one.
    DIJOYSTATE state{};
    ASSERT_EQ(pad->GetDeviceState(sizeof(state), &state), DI_OK);
    // Under the range -32767..32768 each SDL value moves up by one: 16384 reads 16385, -32768
    // reads -32767, 32767 reads 32768, and -1 reads 0.
    EXPECT_EQ(state.lX, 16385);
    EXPECT_EQ(state.lY, -32767);
    EXPECT_EQ(state.lZ, 32768);
    EXPECT_EQ(state.lRx, 1);
    EXPECT_EQ(state.lRy, 0);
    EXPECT_EQ(state.lRz, 101);
    // Absent sliders read 0.
    EXPECT_EQ(state.rglSlider[0], 0);
    EXPECT_EQ(state.rglSlider[1], 0);
    EXPECT_EQ(state.rgdwPOV[0], 4500u);
    EXPECT_EQ(state.rgdwPOV[1], 0xFFFFFFFFu) << "absent points of view read centred";
    for (int button = 0; button < 32; ++button) {
        EXPECT_EQ(state.rgbButtons[button], button == 3 ? 0x80 : 0) << button;
    }

    // The same changes arrive as records once the pump has delivered SDL's controller events.
    Pump();
    // An offset can appear in several records, so only the last value per offset is kept and
    // checked.
    std::map<std::uint32_t, std::int32_t> last;
    for (const Record& record : Read(pad.get())) {
        last[record.offset] = record.data;
    }
    EXPECT_EQ(last[DIJOFS_X], 16385);
    EXPECT_EQ(last[DIJOFS_POV(0)], 4500);
    EXPECT_EQ(last[DIJOFS_BUTTON(3)], 0x80);
}

TEST_F(DirectInputTest, HatDirectionsBecomeHundredthsOfADegreeClockwiseFromUp) {
    VirtualController controller(0, 0, 1);
    ASSERT_TRUE(controller.IsAttached());
    // A buffer size of 0 is enough, since only the state is read.
    DevicePtr pad = Ready(Controllers(input_.get()).at(0), c_dfDIJoystick, 0);
    ASSERT_NE(pad, nullptr);
    using V = VirtualController;
    struct Case {
        std::uint8_t hat;
        std::uint32_t pov;
    };
    // Each direction is 45 degrees on from the last, in hundredths of a degree clockwise from up:
    // up-right is 4500 and left is 27000. No direction reads centred, 0xFFFFFFFF.
    const Case cases[] = {{V::kHatUp, 0},       {V::kHatUp | V::kHatRight, 4500},
                          {V::kHatRight, 9000}, {V::kHatDown | V::kHatRight, 13500},
                          {V::kHatDown, 18000}, {V::kHatDown | V::kHatLeft, 22500},
                          {V::kHatLeft, 27000}, {V::kHatUp | V::kHatLeft, 31500},
                          {0, 0xFFFFFFFFu}};
    for (const Case c : cases) {
        ASSERT_TRUE(controller.SetHat(0, c.hat));
        ASSERT_EQ(pad->Poll(), DI_OK);
        DIJOYSTATE state{};
        ASSERT_EQ(pad->GetDeviceState(sizeof(state), &state), DI_OK);
        EXPECT_EQ(state.rgdwPOV[0], c.pov) << int{c.hat};
    }
}

TEST_F(DirectInputTest, UnpluggedControllerIsLostAndCannotBeAcquiredAgain) {
    auto controller = std::make_unique<VirtualController>(2, 2, 0);
    ASSERT_TRUE(controller->IsAttached());
    const GUID guid = Controllers(input_.get()).at(0);
    DevicePtr pad = Ready(guid, c_dfDIJoystick, 0);
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(pad->Poll(), DI_OK);

    // Destroying the VirtualController unplugs it. Poll reports the loss without a pump, and
    // afterwards the device is unacquired.
    controller.reset();
    EXPECT_EQ(pad->Poll(), DIERR_INPUTLOST);
    DIJOYSTATE state{};
    EXPECT_EQ(pad->GetDeviceState(sizeof(state), &state), DIERR_NOTACQUIRED);
    // Acquire keeps answering DIERR_INPUTLOST rather than succeeding. The GUID is no longer
    // registered, and enumeration of attached controllers finds none.
    EXPECT_EQ(pad->Acquire(), DIERR_INPUTLOST);
    IDirectInputDevice7* again = nullptr;
    EXPECT_EQ(input_->CreateDeviceEx(guid, &again), DIERR_DEVICENOTREG);
    EXPECT_TRUE(Controllers(input_.get()).empty());
    Pump();
}

}  // namespace

}  // namespace direct_input_test
