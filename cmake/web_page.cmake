# The page: index.html with its script, wasm and the packed assets, in build/web/page.
set_target_properties(popjoy PROPERTIES EXCLUDE_FROM_ALL ON)
# The script runner stays out: a page is played by hand, and its number parsing
# needs a newer C++ library than Emscripten 3.1.6 ships.
add_executable(popjoy_web src/app/web_main.cpp src/app/app.cpp src/app/dump.cpp src/platform/web/web_platform.cpp)
target_link_libraries(popjoy_web PRIVATE popjoy_game PkgConfig::SDL2)
target_compile_definitions(popjoy_web PRIVATE POPJOY_ASSETS_DIR="/assets" POPJOY_VERSION="${PROJECT_VERSION}")
set(web_dir "${CMAKE_SOURCE_DIR}/src/platform/web")
set(page_dir "${CMAKE_BINARY_DIR}/page")
# emcc writes the game (index.js, .wasm, .data, .worker.js); scripts/web/finish_page.mjs
# writes the page around it (popjoy_page).
set_target_properties(popjoy_web PROPERTIES
    OUTPUT_NAME index SUFFIX .js RUNTIME_OUTPUT_DIRECTORY "${page_dir}"
    LINK_DEPENDS "${web_dir}/page.js")
target_link_options(popjoy_web PRIVATE
    "SHELL:--pre-js ${web_dir}/page.js"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
    "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/assets/demo"
    -lidbfs.js
    -sFORCE_FILESYSTEM=1
    -sUSE_PTHREADS=1
    # One worker per rasterising thread, started with the page: a thread made later
    # would wait for the main thread, which waits for it.
    -sPTHREAD_POOL_SIZE=8
    -sINITIAL_MEMORY=134217728
    -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web,worker
    -sDISABLE_EXCEPTION_CATCHING=0
    # SDL's audio resumes the browser's audio at the first touch through these; read
    # from a file, since a '$' does not survive the generated build files.
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web_dir}/library_funcs.json"
    "-sEXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString']")

add_custom_command(
    OUTPUT "${page_dir}/index.html" "${page_dir}/sw.js" "${page_dir}/manifest.webmanifest"
    COMMAND node "${CMAKE_SOURCE_DIR}/scripts/web/finish_page.mjs" "${page_dir}" "${CMAKE_SOURCE_DIR}"
    DEPENDS popjoy_web "${page_dir}/index.js" "${CMAKE_SOURCE_DIR}/scripts/web/finish_page.mjs"
            "${web_dir}/shell.html" "${web_dir}/sw.js" "${web_dir}/manifest.webmanifest"
            "${CMAKE_SOURCE_DIR}/packaging/com.popjoy.popjoy.svg" "${CMAKE_SOURCE_DIR}/assets/art/logo_popjoy.svg"
    COMMENT "Finishing the page: HTML, service worker, manifest, icons, compressed files"
    VERBATIM)
add_custom_target(popjoy_page ALL DEPENDS "${page_dir}/index.html")
