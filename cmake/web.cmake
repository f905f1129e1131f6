# The libraries the desktop build finds with pkg-config, here taken by path from
# the prefix scripts/web/build-sdl.sh fills from Debian's sources. By path, since
# `-lSDL2_image` would send emcc to its own downloading port; and with the SDL2
# include directory only, so emcc's old SDL1 headers and the host's never come in.
set(POPJOY_WEB_PREFIX "" CACHE PATH "SDL built for WebAssembly (scripts/web/build-sdl.sh prints it)")
set(prefix "${POPJOY_WEB_PREFIX}")
foreach(lib IN ITEMS SDL2 SDL2_image)
    if(NOT EXISTS "${prefix}/lib/lib${lib}.a")
        message(FATAL_ERROR "${prefix}/lib/lib${lib}.a is missing: build the page with scripts/web/build.sh (make web)")
    endif()
endforeach()

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE "${prefix}/include/SDL2")
target_link_libraries(PkgConfig::SDL2 INTERFACE "${prefix}/lib/libSDL2.a")
add_library(PkgConfig::SDL2_IMAGE INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL2_IMAGE INTERFACE "${prefix}/lib/libSDL2_image.a" PkgConfig::SDL2)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${prefix}/include")

# Art is rasterised on worker threads, and a missing asset is reported by exception.
add_compile_options(-pthread -fexceptions)
add_link_options(-pthread -fexceptions)
add_library(Threads::Threads INTERFACE IMPORTED)
