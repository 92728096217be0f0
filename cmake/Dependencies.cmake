# Third-party libraries, all from Debian packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
if(HALVORN_BENCH)
  find_package(benchmark REQUIRED)
endif()

pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(TOMCRYPT REQUIRED IMPORTED_TARGET libtomcrypt)
pkg_check_modules(TOMMATH REQUIRED IMPORTED_TARGET libtommath)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(GL REQUIRED IMPORTED_TARGET gl)
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
# libX11 and libXtst: the tests' real X input and screen pictures (platform/XTestInput.h); libX11
# and libXi: the main window's X input (platform/sdl/XWindowInput.h).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
pkg_check_modules(XI REQUIRED IMPORTED_TARGET xi)

# SDL2, SDL2_ttf, libcurl and libsecret bring about seventy shared libraries with them, which
# every process would load before main; the platform layer opens them (and libX11, libXtst and
# libXi) itself the first time it calls one of their functions
# (platform/LazyLibrary.h), so it takes only their headers here.
foreach(lib SDL2 SDL2_TTF CURL SECRET X11 XTST XI)
  add_library(Halvorn_${lib}_headers INTERFACE)
  target_include_directories(Halvorn_${lib}_headers SYSTEM INTERFACE ${${lib}_INCLUDE_DIRS})
  target_compile_options(Halvorn_${lib}_headers INTERFACE ${${lib}_CFLAGS_OTHER})
endforeach()

# Only the platform layer sees SDL2, SDL2_ttf, OpenGL, OpenAL, curl, sndfile, libpng, libsecret and X11; it also
# wraps libtomcrypt's message digests, the one digest code of the programs.
set(HALVORN_PLATFORM_DEPS Threads::Threads Halvorn_SDL2_headers Halvorn_SDL2_TTF_headers PkgConfig::GL PkgConfig::OPENAL
    PkgConfig::SNDFILE Halvorn_CURL_headers PkgConfig::PNG PkgConfig::TOMCRYPT Halvorn_SECRET_headers Halvorn_X11_headers Halvorn_XTST_headers
    Halvorn_XI_headers ${CMAKE_DL_LIBS})
set(HALVORN_FRAMEWORK_DEPS PkgConfig::ZLIB PkgConfig::MINIZIP PkgConfig::TINYXML2)
set(HALVORN_ENGINE_DEPS PkgConfig::JPEG)
set(HALVORN_NET_DEPS PkgConfig::TOMCRYPT PkgConfig::TOMMATH)
