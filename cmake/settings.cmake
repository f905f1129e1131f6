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
# The publisher's privacy policy, opened from the grown-ups' corner: every
# children's store listing must link one.
set(POPJOY_PRIVACY_URL "https://popjoy.example/privacy" CACHE STRING "The privacy policy's page, https")
# Kids' store rules want a grown-up's check before any page out of the game
# opens; off, the two promotions open theirs at once (the grown-ups' corner,
# with the privacy policy, always stands behind the check).
set(popjoy_gate_help "Ask a grown-up's check before a promotion opens its store page")
# A build tree configured while the check was off by default keeps that OFF in
# its cache: it is moved to the new default once, and says so.
get_property(popjoy_gate_was CACHE POPJOY_PARENTAL_GATE PROPERTY HELPSTRING)
if(popjoy_gate_was STREQUAL "Ask a grown-up's check before opening a store link" AND NOT POPJOY_PARENTAL_GATE)
    set(POPJOY_PARENTAL_GATE ON CACHE BOOL "${popjoy_gate_help}" FORCE)
    message(STATUS "POPJOY_PARENTAL_GATE is now ON, the new default; -DPOPJOY_PARENTAL_GATE=OFF turns it off")
endif()
set(POPJOY_PARENTAL_GATE ON CACHE BOOL "${popjoy_gate_help}")

# The web page's ads (the network's web game ads). Without a publisher id the page
# loads no ad script and asks for no ad; test mode stays on until a publisher's
# release turns it off.
set(POPJOY_WEB_AD_CLIENT "" CACHE STRING "Web publisher id (ca-pub-...), empty for a page without ads")
set(POPJOY_WEB_BANNER_AD_UNIT "" CACHE STRING "The page's banner display unit (data-ad-slot digits), empty for none")
set(POPJOY_WEB_ADMOB_INTERSTITIAL_UNIT "" CACHE STRING "AdMob interstitial unit for the page inside an app's web view")
set(POPJOY_WEB_AD_TEST ON CACHE BOOL "The page asks for test ads only")
set(POPJOY_WEB_AD_SCRIPT "https://pagead2.googlesyndication.com/pagead/js/adsbygoogle.js" CACHE STRING
    "The ad script the page loads: an https address, or a path on the page's own site")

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
# Opened in the browser as it is: a plain https address, its path only.
if(NOT "${POPJOY_PRIVACY_URL}" MATCHES "^https://[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+(/[A-Za-z0-9._~-]+)*/?$")
    message(FATAL_ERROR "POPJOY_PRIVACY_URL must be an https address like https://example.org/privacy, without a query, got '${POPJOY_PRIVACY_URL}'")
endif()
foreach(setting POPJOY_BANNER_AD_UNIT POPJOY_INTERSTITIAL_AD_UNIT)
    if(NOT "${${setting}}" MATCHES "^ca-app-pub-[0-9]+/[0-9]+$")
        message(FATAL_ERROR "${setting} must be an ad unit identifier like ca-app-pub-1234567890123456/1234567890, got '${${setting}}'")
    endif()
endforeach()

# Written into the page and run there: an https address or a path on the page's own
# site (not "//", which is another site), of plain characters only.
if(NOT "${POPJOY_WEB_AD_CLIENT}" MATCHES "^(ca-pub-[0-9]+)?$")
    message(FATAL_ERROR "POPJOY_WEB_AD_CLIENT must be empty or a web publisher id like ca-pub-1234567890123456, got '${POPJOY_WEB_AD_CLIENT}'")
endif()
if(NOT "${POPJOY_WEB_BANNER_AD_UNIT}" MATCHES "^[0-9]*$")
    message(FATAL_ERROR "POPJOY_WEB_BANNER_AD_UNIT must be empty or a display unit's digits like 1234567890, got '${POPJOY_WEB_BANNER_AD_UNIT}'")
endif()
if(NOT "${POPJOY_WEB_ADMOB_INTERSTITIAL_UNIT}" MATCHES "^(ca-app-pub-[0-9]+/[0-9]+)?$")
    message(FATAL_ERROR "POPJOY_WEB_ADMOB_INTERSTITIAL_UNIT must be empty or an ad unit identifier like ca-app-pub-1234567890123456/1234567890, got '${POPJOY_WEB_ADMOB_INTERSTITIAL_UNIT}'")
endif()
if(NOT "${POPJOY_WEB_AD_SCRIPT}" MATCHES "^(https://[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*(:[0-9]+)?|)/[A-Za-z0-9._~-]+(/[A-Za-z0-9._~-]+)*$")
    message(FATAL_ERROR "POPJOY_WEB_AD_SCRIPT must be an https address like https://example.org/ads.js or a path on the page's site like /ads.js, got '${POPJOY_WEB_AD_SCRIPT}'")
endif()

set(POPJOY_SETTING_DEFINES
    POPJOY_BANNER_AD_UNIT="${POPJOY_BANNER_AD_UNIT}"
    POPJOY_INTERSTITIAL_AD_UNIT="${POPJOY_INTERSTITIAL_AD_UNIT}"
    POPJOY_PROMO_URL_1="${POPJOY_PROMO_URL_1}"
    POPJOY_PROMO_URL_2="${POPJOY_PROMO_URL_2}"
    POPJOY_PRIVACY_URL="${POPJOY_PRIVACY_URL}"
    POPJOY_PARENTAL_GATE=$<BOOL:${POPJOY_PARENTAL_GATE}>)
