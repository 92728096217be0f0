/*
 * Translates the SDL events the pump hands to this listener into window messages posted on a
 * WindowMessageQueue. OnEvent filters each event by the window id captured at construction. It
 * maps SDL key codes to virtual-key codes through VirtualKeyFromSdlKey and the kKeys table, and
 * packs coordinates and key flags into wParam and lParam. Typed UTF-8 text is split into one
 * character message per UTF-16 unit. The source is registered with the pump from construction
 * until destruction.
 */
#include "platform/sdl/WindowEventSource.h"

#include <string>
#include <string_view>

#include "platform/EventPump.h"
#include "platform/Utf8.h"
#include "platform/sdl/SdlApi.h"
#include "platform/sdl/SdlWindow.h"

namespace platform {

namespace {

// One row of the lookup table: an SDL key code and the virtual-key code it posts.
struct KeyPair {
    SDL_Keycode sdl;
    std::uint32_t vk;
};

// Keys whose SDL code is not their virtual-key code by a rule (letters and digits are).
constexpr KeyPair kKeys[] = {
    {SDLK_BACKSPACE, 8},     {SDLK_TAB, 9},         {SDLK_RETURN, 13},        {SDLK_KP_ENTER, 13},
    {SDLK_LSHIFT, 16},       {SDLK_RSHIFT, 16},     {SDLK_LCTRL, 17},         {SDLK_RCTRL, 17},
    {SDLK_LALT, 18},         {SDLK_RALT, 18},       {SDLK_PAUSE, 19},         {SDLK_CAPSLOCK, 20},
    {SDLK_ESCAPE, 27},       {SDLK_SPACE, 32},      {SDLK_PAGEUP, 33},        {SDLK_PAGEDOWN, 34},
    {SDLK_END, 35},          {SDLK_HOME, 36},       {SDLK_LEFT, 37},          {SDLK_UP, 38},
    {SDLK_RIGHT, 39},        {SDLK_DOWN, 40},       {SDLK_PRINTSCREEN, 44},   {SDLK_INSERT, 45},
    {SDLK_DELETE, 46},       {SDLK_LGUI, 91},       {SDLK_RGUI, 92},          {SDLK_APPLICATION, 93},
    {SDLK_KP_0, 96},         {SDLK_KP_1, 97},       {SDLK_KP_2, 98},          {SDLK_KP_3, 99},
    {SDLK_KP_4, 100},        {SDLK_KP_5, 101},      {SDLK_KP_6, 102},         {SDLK_KP_7, 103},
    {SDLK_KP_8, 104},        {SDLK_KP_9, 105},      {SDLK_KP_MULTIPLY, 106},  {SDLK_KP_PLUS, 107},
    {SDLK_KP_MINUS, 109},    {SDLK_KP_PERIOD, 110}, {SDLK_KP_DIVIDE, 111},    {SDLK_F1, 112},
    {SDLK_F2, 113},          {SDLK_F3, 114},        {SDLK_F4, 115},           {SDLK_F5, 116},
    {SDLK_F6, 117},          {SDLK_F7, 118},        {SDLK_F8, 119},           {SDLK_F9, 120},
    {SDLK_F10, 121},         {SDLK_F11, 122},       {SDLK_F12, 123},          {SDLK_NUMLOCKCLEAR, 144},
    {SDLK_SCROLLLOCK, 145},  {SDLK_SEMICOLON, 186}, {SDLK_EQUALS, 187},       {SDLK_COMMA, 188},
    {SDLK_MINUS, 189},       {SDLK_PERIOD, 190},    {SDLK_SLASH, 191},        {SDLK_BACKQUOTE, 192},
    {SDLK_LEFTBRACKET, 219}, {SDLK_BACKSLASH, 220}, {SDLK_RIGHTBRACKET, 221}, {SDLK_QUOTE, 222},
};

// Packs two coordinates into the low and high 16 bits. Each is cut to 16 bits, so an x of -1
// becomes 0xFFFF, and the result is never negative.
std::int64_t Point(int x, int y) {
    return static_cast<std::int64_t>((static_cast<std::uint32_t>(x) & 0xFFFFu) |
                                     ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16));
}

// Builds the MK_ flag word from an SDL button mask. Shift and Control come from SDL's current
// modifier state, not from the event.
std::uint64_t MouseKeyState(std::uint32_t buttons) {
    std::uint64_t state = 0;
    if ((buttons & SDL_BUTTON_LMASK) != 0)
        state |= MK_LBUTTON;
    if ((buttons & SDL_BUTTON_RMASK) != 0)
        state |= MK_RBUTTON;
    if ((buttons & SDL_BUTTON_MMASK) != 0)
        state |= MK_MBUTTON;
    const SDL_Keymod mods = SDL_GetModState();
    if ((mods & KMOD_SHIFT) != 0)
        state |= MK_SHIFT;
    if ((mods & KMOD_CTRL) != 0)
        state |= MK_CONTROL;
    return state;
}

// The control character a key press types, or 0.
std::uint32_t ControlCharacter(SDL_Keycode key, std::uint16_t mods) {
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // Control and Return types a line feed.
            return (mods & KMOD_CTRL) != 0 ? 10 : 13;
        case SDLK_ESCAPE:
            return 27;
        case SDLK_BACKSPACE:
            return 8;
        case SDLK_TAB:
            return 9;
        default:
            break;
    }
    // Control with a letter types that letter's place in the alphabet: Ctrl+C gives 'c' - 'a' + 1
    // = 3.
    if ((mods & KMOD_CTRL) != 0 && key >= SDLK_a && key <= SDLK_z) {
        return static_cast<std::uint32_t>(key - SDLK_a + 1);
    }
    return 0;
}

// Hands every UTF-16 unit of UTF-8 text to the sink; a malformed sequence gives U+FFFD for its
// first byte, and the text goes on after it.
template <typename Sink>
void ForEachUtf16Unit(const char* text, Sink sink) {
    // The text must be NUL-terminated, since its length is found from that.
    const std::string_view bytes(text);
    std::u16string units;
    for (std::size_t at = 0; at < bytes.size();) {
        std::uint32_t code = 0;
        if (!DecodeUtf8(bytes, &at, &code)) {
            code = 0xFFFD;
            ++at;
        }
        // The buffer is reused for each code point. A code point above U+FFFF gives two units (a
        // surrogate pair); the rest give one.
        units.clear();
        AppendUtf16(units, code);
        for (const char16_t unit : units) {
            sink(unit);
        }
    }
}

}  // namespace

// The window's SDL id is read only once, here. A null window gives id 0, so only events that
// belong to no window are then taken.
WindowEventSource::WindowEventSource(WindowMessageQueue& queue, WindowHandle window)
    : queue_(queue), windowId_(GetSdlWindowId(window)) {
    EventPump::Instance().AddListener(this);
}

WindowEventSource::~WindowEventSource() { EventPump::Instance().RemoveListener(this); }

std::uint32_t WindowEventSource::VirtualKeyFromSdlKey(std::int32_t sdlKey) {
    // SDL codes letters as lowercase ASCII, and the virtual-key code is the uppercase letter:
    // SDLK_q gives 'Q'.
    if (sdlKey >= SDLK_a && sdlKey <= SDLK_z) {
        return static_cast<std::uint32_t>(sdlKey - SDLK_a + 'A');
    }
    // Digit keys already equal their ASCII digits, which are also their virtual-key codes.
    if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9) {
        return static_cast<std::uint32_t>(sdlKey);
    }
    // Every other key is a linear search of kKeys, and the first matching row wins.
    for (const KeyPair& pair : kKeys) {
        if (pair.sdl == sdlKey) {
            return pair.vk;
        }
    }
    return 0;
}

void WindowEventSource::OnEvent(const SDL_Event& event) {
    // Events of no window (drivers without a display send keys that way) belong to the main one.
    const auto ours = [this](std::uint32_t id) { return id == 0 || id == windowId_; };
    switch (event.type) {
        case SDL_WINDOWEVENT: {
            if (!ours(event.window.windowID)) {
                return;
            }
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    queue_.PostMessage(WM_ACTIVATE, WA_ACTIVE, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    queue_.PostMessage(WM_ACTIVATE, WA_INACTIVE, 0);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    // Minimizing posts the inactive state with 1 in the high word of wParam.
                    queue_.PostMessage(WM_ACTIVATE, WA_INACTIVE | (1u << 16), 0);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // The new size goes into lParam, with the width in the low word and the height
                    // in the high word.
                    queue_.PostMessage(WM_SIZE, 0, Point(event.window.data1, event.window.data2));
                    break;
                case SDL_WINDOWEVENT_MOVED:
                    queue_.PostMessage(WM_MOVE, 0, Point(event.window.data1, event.window.data2));
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    queue_.PostMessage(WM_PAINT, 0, 0);
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    queue_.PostMessage(WM_CLOSE, 0, 0);
                    break;
                default:
                    break;
            }
            break;
        }
        case SDL_QUIT:
            // SDL's quit request carries no window, so it always closes the attached one.
            queue_.PostMessage(WM_CLOSE, 0, 0);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (!ours(event.key.windowID)) {
                return;
            }
            const bool down = event.type == SDL_KEYDOWN;
            const std::uint32_t vk = VirtualKeyFromSdlKey(event.key.keysym.sym);
            // A key with no virtual-key code posts nothing: neither a key message nor a character
            // message.
            if (vk == 0) {
                return;
            }
            const std::uint16_t mods = event.key.keysym.mod;
            // Alt held, or a key of VK_F10 or VK_MENU, makes the message a system one. The same
            // applies to the character message below.
            const bool system = (mods & KMOD_ALT) != 0 || vk == VK_F10 || vk == VK_MENU;
            // Repeat count 1 sits in the low bits. Bit 30 is set for an auto-repeat and for every
            // release, and bit 31 only for a release. A first press gives 1, a repeat 0x40000001
            // and a release 0xC0000001.
            std::int64_t lParam = 1;  // repeat count
            if (event.key.repeat != 0)
                lParam |= std::int64_t{1} << 30;
            if (!down)
                lParam |= (std::int64_t{1} << 30) | (std::int64_t{1} << 31);
            queue_.PostMessage(down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP), vk,
                               lParam);
            if (down) {
                // Here only presses type characters, and only control characters. Printable text
                // arrives separately as SDL_TEXTINPUT.
                const std::uint32_t character = ControlCharacter(event.key.keysym.sym, mods);
                if (character != 0) {
                    queue_.PostMessage(system ? WM_SYSCHAR : WM_CHAR, character, lParam);
                }
            }
            break;
        }
        case SDL_TEXTINPUT: {
            if (!ours(event.text.windowID)) {
                return;
            }
            // Text events carry no modifiers, so Alt is read from SDL's state at the time the
            // event is handled.
            const bool system = (SDL_GetModState() & KMOD_ALT) != 0;
            ForEachUtf16Unit(event.text.text,
                             [&](std::uint32_t unit) { queue_.PostMessage(system ? WM_SYSCHAR : WM_CHAR, unit, 1); });
            break;
        }
        case SDL_MOUSEMOTION:
            if (ours(event.motion.windowID)) {
                // The buttons held during the motion come from the event's own state.
                queue_.PostMessage(WM_MOUSEMOVE, MouseKeyState(event.motion.state),
                                   Point(event.motion.x, event.motion.y));
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (!ours(event.button.windowID)) {
                return;
            }
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            std::uint32_t message = 0;
            switch (event.button.button) {
                case SDL_BUTTON_LEFT:
                    message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
                    break;
                case SDL_BUTTON_RIGHT:
                    message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
                    break;
                case SDL_BUTTON_MIDDLE:
                    message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
                    break;
                default:
                    // Buttons other than left, right and middle post nothing.
                    return;
            }
            // The button flags are read from SDL's state when the event is handled, not from the
            // event itself.
            queue_.PostMessage(message, MouseKeyState(SDL_GetMouseState(nullptr, nullptr)),
                               Point(event.button.x, event.button.y));
            break;
        }
        default:
            break;
    }
}

}  // namespace platform
