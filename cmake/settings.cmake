# Publisher settings. Defaults are safe: the ad network's public test units and
# store pages of the form the exit screen opens. Checked here, so a bad value
# fails the configure step and never reaches a child's device.

set(POPJOY_BANNER_AD_UNIT "ca-app-pub-3940256099942544/6300978111" CACHE STRING "Banner ad unit identifier")
set(POPJOY_INTERSTITIAL_AD_UNIT "ca-app-pub-3940256099942544/1033173712" CACHE STRING "Interstitial ad unit identifier")
set(POPJOY_PROMO_URL_1 "https://play.google.com/store/apps/details?id=com.popjoy.colouring" CACHE STRING "Store page of the first promoted app")
set(POPJOY_PROMO_URL_2 "https://play.google.com/store/apps/details?id=com.popjoy.animalsounds" CACHE STRING "Store page of the second promoted app")
# The project's web home: the package's Homepage and the AppStream links,
# screenshots included (packaging/screenshots/ is served under it).
set(POPJOY_HOMEPAGE "https://popjoy.example" CACHE STRING "The game's homepage, https, without a trailing slash")
# Kids' store rules want a grown-up's check before a store page opens; off, a link opens at once.
set(POPJOY_PARENTAL_GATE OFF CACHE BOOL "Ask a grown-up's check before opening a store link")

foreach(setting POPJOY_PROMO_URL_1 POPJOY_PROMO_URL_2)
    # https, the store host, its details path and an application id: nothing else can ride along.
    if(NOT "${${setting}}" MATCHES "^https://play\\.google\\.com/store/apps/details\\?id=[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z0-9_]+)+$")
        message(FATAL_ERROR "${setting} must be an https store page like https://play.google.com/store/apps/details?id=com.example.app, got '${${setting}}'")
    endif()
endforeach()
# Written into XML and a Debian control file as it is: a plain https address only.
if(NOT "${POPJOY_HOMEPAGE}" MATCHES "^https://[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+(/[A-Za-z0-9._~-]+)*$")
    message(FATAL_ERROR "POPJOY_HOMEPAGE must be an https address like https://example.org/games/popjoy, without a trailing slash, got '${POPJOY_HOMEPAGE}'")
endif()
foreach(setting POPJOY_BANNER_AD_UNIT POPJOY_INTERSTITIAL_AD_UNIT)
    if(NOT "${${setting}}" MATCHES "^ca-app-pub-[0-9]+/[0-9]+$")
        message(FATAL_ERROR "${setting} must be an ad unit identifier like ca-app-pub-1234567890123456/1234567890, got '${${setting}}'")
    endif()
endforeach()

set(POPJOY_SETTING_DEFINES
    POPJOY_BANNER_AD_UNIT="${POPJOY_BANNER_AD_UNIT}"
    POPJOY_INTERSTITIAL_AD_UNIT="${POPJOY_INTERSTITIAL_AD_UNIT}"
    POPJOY_PROMO_URL_1="${POPJOY_PROMO_URL_1}"
    POPJOY_PROMO_URL_2="${POPJOY_PROMO_URL_2}"
    POPJOY_PARENTAL_GATE=$<BOOL:${POPJOY_PARENTAL_GATE}>)
