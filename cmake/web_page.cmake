# The page: index.html with its script, wasm and the packed assets, in build/web/page.
set_target_properties(popjoy PROPERTIES EXCLUDE_FROM_ALL ON)
# The script runner stays out: a page is played by hand, and its number parsing
# needs a newer C++ library than Emscripten 3.1.6 ships.
add_executable(popjoy_web src/app/web_main.cpp src/app/app.cpp src/app/dump.cpp src/platform/web/web_platform.cpp
    src/platform/web/web_storage.cpp src/platform/web/web_ads.cpp)
target_link_libraries(popjoy_web PRIVATE popjoy_game PkgConfig::SDL2)
target_compile_definitions(popjoy_web PRIVATE POPJOY_ASSETS_DIR="/assets" POPJOY_VERSION="${PROJECT_VERSION}")
set(web_dir "${CMAKE_SOURCE_DIR}/src/platform/web")
set(page_dir "${CMAKE_BINARY_DIR}/page")
# emcc writes the game (index.js, .wasm, .worker.js); scripts/web/finish_page.mjs
# packs the assets (index.data) and writes the page around it (popjoy_page).
set_target_properties(popjoy_web PROPERTIES
    OUTPUT_NAME index SUFFIX .js RUNTIME_OUTPUT_DIRECTORY "${page_dir}"
    LINK_DEPENDS "${web_dir}/page.js")
target_link_options(popjoy_web PRIVATE
    "SHELL:--pre-js ${web_dir}/page.js"
    -sFORCE_FILESYSTEM=1
    -sUSE_PTHREADS=1
    # One worker per rasterising thread, started with the page: a thread made later
    # would wait for the main thread, which waits for it.
    -sPTHREAD_POOL_SIZE=8
    # As small as the start needs; the heap grows as screens ask for more.
    -sINITIAL_MEMORY=33554432
    -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web,worker
    -sDISABLE_EXCEPTION_CATCHING=0
    # SDL's audio resumes the browser's audio at the first touch through these; read
    # from a file, since a '$' does not survive the generated build files.
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web_dir}/library_funcs.json"
    "-sEXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString']")

# The build's check of the assets, run by Node.js with the page's own SVG
# reader: a broken file fails the build, and the list of checked pictures
# spares the page from drawing each one again at every start.
add_executable(popjoy_check_assets_web src/app/check_assets.cpp)
target_link_libraries(popjoy_check_assets_web PRIVATE popjoy_game)
target_link_options(popjoy_check_assets_web PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sPTHREAD_POOL_SIZE=4
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sEXIT_RUNTIME=1)
set(checked_art "${CMAKE_BINARY_DIR}/checked-art.list")
file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
list(FILTER asset_files EXCLUDE REGEX "/assets/demo/")
# Node's own fetch would take the tool's .wasm for a URL.
add_custom_command(
    OUTPUT "${checked_art}"
    COMMAND node --no-experimental-fetch "$<TARGET_FILE:popjoy_check_assets_web>" "${CMAKE_SOURCE_DIR}/assets" "${checked_art}"
    DEPENDS popjoy_check_assets_web ${asset_files}
    COMMENT "Checking the assets with the page's own readers"
    VERBATIM)

# The publisher's web ad settings, checked in settings.cmake, for the page to carry;
# rewritten only when they change, so a new value makes a new page.
set(ad_settings "${CMAKE_BINARY_DIR}/ad-settings.json")
set(ad_test false)
if(POPJOY_WEB_AD_TEST)
    set(ad_test true)
endif()
file(CONFIGURE OUTPUT "${ad_settings}" CONTENT [[{
  "client": "${POPJOY_WEB_AD_CLIENT}",
  "bannerUnit": "${POPJOY_WEB_BANNER_AD_UNIT}",
  "admobInterstitialUnit": "${POPJOY_WEB_ADMOB_INTERSTITIAL_UNIT}",
  "test": ${ad_test},
  "script": "${POPJOY_WEB_AD_SCRIPT}"
}
]])

add_custom_command(
    OUTPUT "${page_dir}/index.html" "${page_dir}/index.data" "${page_dir}/sounds.data" "${page_dir}/sw.js"
           "${page_dir}/manifest.webmanifest"
    COMMAND node "${CMAKE_SOURCE_DIR}/scripts/web/finish_page.mjs" "${page_dir}" "${CMAKE_SOURCE_DIR}" "${checked_art}"
            "${ad_settings}"
    DEPENDS popjoy_web "${page_dir}/index.js" "${checked_art}" ${asset_files} "${CMAKE_SOURCE_DIR}/scripts/web/finish_page.mjs"
            "${web_dir}/shell.html" "${web_dir}/storage.js" "${web_dir}/ads.js" "${ad_settings}" "${web_dir}/sw.js" "${web_dir}/manifest.webmanifest"
            "${CMAKE_SOURCE_DIR}/packaging/com.popjoy.popjoy.svg"
    COMMENT "Finishing the page: assets, HTML, service worker, manifest, icons, compressed files"
    VERBATIM)
add_custom_target(popjoy_page ALL DEPENDS "${page_dir}/index.html")
