#pragma once
// Filling the screens' localized formats: printf's integer conversions over a wide text that comes
// from a data file, so a format naming more values than given, or another kind of value, cannot
// read what is not there.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Conversions %d, %i, %u, %x, %X, %o and %c with printf's flags ('-', '0', '+', ' ', '#'), width and
// precision (each held to 64) and any length letters take the next value (0 when none is left); %%
// writes '%'; any other conversion is written as it stands.
std::u16string FormatIntegers(std::u16string_view format, std::initializer_list<std::int32_t> values);
