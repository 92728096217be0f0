/*
 * Fills printf-style formats with 32-bit integers over UTF-16 text without a C variadic argument
 * list. FormatIntegers reads the format once. It copies plain characters and parses each %
 * directive into a FormatField. Digits then turns the next value into digits, and Emit lays out
 * the sign or prefix, the precision zeros and the width padding. Values are taken from the
 * initializer list in order, and each directive past its end gets 0.
 */
#include "game/screens/ScreenText.h"

#include <algorithm>
#include <cstdint>

namespace {

// Upper bound for width and precision, so a format such as "%99999d" cannot ask for a huge padding
// string.
constexpr int kMaxField = 64;

// One directive's flags, width and precision as parsed; precision -1 means none was written.
struct FormatField {
    bool left = false;
    bool zero = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    int width = 0;
    int precision = -1;
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Moves `at` past every digit, holding the value at 64 after each step so a long run cannot
// overflow: "123" reads 1, 12, then min(64, 123) = 64. With no digit it returns 0, which reads as
// no width.
int ReadNumber(std::u16string_view text, std::size_t& at) {
    int value = 0;
    while (at < text.size() && IsDigit(text[at])) {
        value = std::min(kMaxField, value * 10 + (text[at] - u'0'));
        ++at;
    }
    return value;
}

// Writes the most significant digit first by inserting each new digit at the front; the do-while
// makes a value of 0 give "0".
std::u16string Digits(std::uint32_t value, std::uint32_t base, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::u16string out;
    do {
        out.insert(out.begin(), static_cast<char16_t>(digits[value % base]));
        value /= base;
    } while (value != 0);
    return out;
}

// Applies precision zeros to the body first, then the width around prefix plus body. For example,
// "%05d" of -42 gives prefix "-" and body "42", length 3, pad 2, so "-0042". The '-' flag wins
// over '0'. Zero padding is used only for numeric fields without a precision; any other case pads
// with spaces.
void Emit(std::u16string& out, const FormatField& field, std::u16string prefix, std::u16string body, bool numeric) {
    if (numeric && field.precision >= 0) {
        // Precision 0 with value 0 prints no digits, as printf does.
        if (field.precision == 0 && body == u"0") {
            body.clear();
        }
        while (static_cast<int>(body.size()) < field.precision) {
            body.insert(body.begin(), u'0');
        }
    }
    const int length = static_cast<int>(prefix.size() + body.size());
    const int pad = std::max(0, field.width - length);
    if (field.left) {
        out += prefix + body + std::u16string(static_cast<std::size_t>(pad), u' ');
    } else if (field.zero && numeric && field.precision < 0) {
        out += prefix + std::u16string(static_cast<std::size_t>(pad), u'0') + body;
    } else {
        out += std::u16string(static_cast<std::size_t>(pad), u' ') + prefix + body;
    }
}

}  // namespace

std::u16string FormatIntegers(std::u16string_view format, std::initializer_list<std::int32_t> values) {
    std::u16string out;
    const std::int32_t* next = values.begin();
    // Once the list is used up, every further conversion takes 0 and reads nothing past the end.
    const auto take = [&]() -> std::int32_t { return next != values.end() ? *next++ : 0; };
    std::size_t at = 0;
    while (at < format.size()) {
        const char16_t c = format[at];
        if (c != u'%') {
            out += c;
            ++at;
            continue;
        }
        // `start` keeps the '%' so an incomplete or unknown directive can be copied as written.
        const std::size_t start = at++;
        FormatField field;
        for (; at < format.size(); ++at) {
            const char16_t flag = format[at];
            if (flag == u'-') {
                field.left = true;
            } else if (flag == u'0') {
                field.zero = true;
            } else if (flag == u'+') {
                field.plus = true;
            } else if (flag == u' ') {
                field.space = true;
            } else if (flag == u'#') {
                field.alternate = true;
            } else {
                break;
            }
        }
        field.width = ReadNumber(format, at);
        if (at < format.size() && format[at] == u'.') {
            ++at;
            field.precision = ReadNumber(format, at);
        }
        // Length letters are skipped because every value is an int32.
        while (at < format.size() &&
               (format[at] == u'h' || format[at] == u'l' || format[at] == u'L' || format[at] == u'I' ||
                format[at] == u'j' || format[at] == u'z' || format[at] == u't')) {
            ++at;
        }
        // A directive cut off by the end of the format is copied as it stands: "50%" ends as
        // "50%".
        if (at >= format.size()) {
            out.append(format.substr(start));
            break;
        }
        const char16_t conversion = format[at++];
        switch (conversion) {
            case u'%':
                out += u'%';
                break;
            case u'd':
            case u'i': {
                const std::int32_t value = take();
                const bool negative = value < 0;
                // Negation is done in unsigned arithmetic, so INT32_MIN yields its magnitude
                // 2147483648 where negating the int would overflow.
                const std::uint32_t magnitude =
                    negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
                const std::u16string sign = negative ? u"-" : field.plus ? u"+" : field.space ? u" " : u"";
                Emit(out, field, sign, Digits(magnitude, 10, false), true);
                break;
            }
            case u'u':
                Emit(out, field, u"", Digits(static_cast<std::uint32_t>(take()), 10, false), true);
                break;
            case u'x':
            case u'X': {
                const std::uint32_t value = static_cast<std::uint32_t>(take());
                const bool upper = conversion == u'X';
                // The '#' flag adds "0x" or "0X" only to a nonzero value.
                const std::u16string prefix = field.alternate && value != 0 ? (upper ? u"0X" : u"0x") : u"";
                Emit(out, field, prefix, Digits(value, 16, upper), true);
                break;
            }
            case u'o':
                Emit(out, field, field.alternate ? u"0" : u"", Digits(static_cast<std::uint32_t>(take()), 8, false),
                     true);
                break;
            case u'c':
                // Keeps the low 16 bits as one UTF-16 unit; it is passed as non-numeric, so the
                // zero flag and precision do not apply.
                Emit(out, field, u"", std::u16string(1, static_cast<char16_t>(take() & 0xFFFF)), false);
                break;
            // An unknown conversion such as %s is copied with its flags and width, and takes no
            // value.
            default:
                out.append(format.substr(start, at - start));
                break;
        }
    }
    return out;
}
