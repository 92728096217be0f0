/*
 * Declares one forwarding function per SDL2_ttf entry point the platform layer uses, each bound to
 * the shared TtfLibrary object, then macros that send the library's plain names to those
 * functions. The last argument of each PLATFORM_LAZY_FUNCTION entry matches SDL2_ttf's own failure
 * return for that call: 0, -1 or nullptr.
 */
#pragma once
// SDL2_ttf for the platform layer's sources: include this in place of <SDL_ttf.h>. SDL2_ttf is
// opened on the first call of one of the functions below; without it each reports failure as
// SDL2_ttf itself does.

#include "platform/sdl/SdlApi.h"

#include <SDL_ttf.h>

#include "platform/LazyLibrary.h"

namespace platform::ttf_api {

// A function-local static, so the library object is built on the first call and shared by every
// wrapper below.
inline ::platform::LazyLibrary& TtfLibrary() {
    static ::platform::LazyLibrary library("libSDL2_ttf-2.0.so.0");
    return library;
}

// Procedure entries are for calls that return void, so they name no failure value.
PLATFORM_LAZY_PROCEDURE(TtfLibrary, TTF_CloseFont)
PLATFORM_LAZY_FUNCTION(TtfLibrary, TTF_FontAscent, 0)
PLATFORM_LAZY_FUNCTION(TtfLibrary, TTF_FontDescent, 0)
PLATFORM_LAZY_FUNCTION(TtfLibrary, TTF_FontHeight, 0)
PLATFORM_LAZY_FUNCTION(TtfLibrary, TTF_GlyphIsProvided, 0)
PLATFORM_LAZY_FUNCTION(TtfLibrary, TTF_GlyphMetrics, -1)
PLATFORM_LAZY_FUNCTION(TtfLibrary, TTF_Init, -1)
PLATFORM_LAZY_FUNCTION(TtfLibrary, TTF_OpenFont, nullptr)
PLATFORM_LAZY_PROCEDURE(TtfLibrary, TTF_Quit)
PLATFORM_LAZY_FUNCTION(TtfLibrary, TTF_RenderGlyph_Blended, nullptr)
PLATFORM_LAZY_FUNCTION(TtfLibrary, TTF_RenderUTF8_Blended, nullptr)
PLATFORM_LAZY_PROCEDURE(TtfLibrary, TTF_SetFontHinting)
PLATFORM_LAZY_FUNCTION(TtfLibrary, TTF_SizeUTF8, -1)

}  // namespace platform::ttf_api

// The macros come after <SDL_ttf.h> and the wrapper declarations, so neither is rewritten. A macro
// is not expanded again inside its own expansion, so the qualified call reaches the wrapper.
#define TTF_CloseFont(...) ::platform::ttf_api::TTF_CloseFont(__VA_ARGS__)
#define TTF_FontAscent(...) ::platform::ttf_api::TTF_FontAscent(__VA_ARGS__)
#define TTF_FontDescent(...) ::platform::ttf_api::TTF_FontDescent(__VA_ARGS__)
#define TTF_FontHeight(...) ::platform::ttf_api::TTF_FontHeight(__VA_ARGS__)
#define TTF_GlyphIsProvided(...) ::platform::ttf_api::TTF_GlyphIsProvided(__VA_ARGS__)
#define TTF_GlyphMetrics(...) ::platform::ttf_api::TTF_GlyphMetrics(__VA_ARGS__)
#define TTF_Init(...) ::platform::ttf_api::TTF_Init(__VA_ARGS__)
#define TTF_OpenFont(...) ::platform::ttf_api::TTF_OpenFont(__VA_ARGS__)
#define TTF_Quit(...) ::platform::ttf_api::TTF_Quit(__VA_ARGS__)
#define TTF_RenderGlyph_Blended(...) ::platform::ttf_api::TTF_RenderGlyph_Blended(__VA_ARGS__)
#define TTF_RenderUTF8_Blended(...) ::platform::ttf_api::TTF_RenderUTF8_Blended(__VA_ARGS__)
#define TTF_SetFontHinting(...) ::platform::ttf_api::TTF_SetFontHinting(__VA_ARGS__)
#define TTF_SizeUTF8(...) ::platform::ttf_api::TTF_SizeUTF8(__VA_ARGS__)
