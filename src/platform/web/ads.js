// The page's side of the game's web ads (web_ads.cpp): the network's web game
// ads, loaded only once the game has applied its child-directed configuration,
// which every request then carries (on the script's tag and the ad queue before
// the script runs, and on each display unit); ad breaks that hold the game
// still and silent; the one banner, centred at the top, over the letterbox
// where there is room. A script that is blocked, offline or throwing leaves the
// game playing without ads: nothing here waits for it.
var popjoyAds = (function() {
  "use strict";
  // The publisher's settings, written in by the build (cmake/settings.cmake).
  var settings = /* popjoy:ads */ null;
  // The page's answers, numbered as web_ads.hpp numbers them.
  var events = { ready: 1, bannerFilled: 2, bannerUnfilled: 3, breakStarted: 4, breakEnded: 5, breakDone: 6 };
  var stage = { w: 800, h: 480 }, bannerSize = { w: 320, h: 50 };
  var tags = null;  // the child-directed configuration, as attributes of every request
  var started = false;
  var banners = {};  // the game's banners, by id: each its box on the page
  var breakOn = 0;

  function wanted() { return !!(settings && settings.client); }

  function tell(event, id, status) {
    try {
      Module.ccall("popjoy_ad_event", null, ["number", "number", "string"], [event, id, status || ""]);
    } catch (e) { console.warn("popjoy: ads: " + e); }
  }

  // The network's queue (its script replaces it with its own when in): calls made
  // before that wait there. One that
  // throws (a broken or hostile script) costs that ad, never the game.
  function push(what) {
    try {
      (window.adsbygoogle = window.adsbygoogle || []).push(what);
      return true;
    } catch (e) {
      console.warn("popjoy: no ad: " + (e && e.message || e));
      return false;
    }
  }

  function tagged(element) {
    Object.keys(tags).forEach(function(name) { element.setAttribute(name, tags[name]); });
    if (settings.test) element.setAttribute("data-adtest", "on");
    return element;
  }

  function configure(childDirected, underAgeOfConsent, rating) {
    tags = {
      "data-tag-for-child-directed-treatment": childDirected ? "1" : "0",
      "data-tag-for-under-age-of-consent": underAgeOfConsent ? "1" : "0",
      "data-max-ad-content-rating": rating,
    };
    var queue = window.adsbygoogle = window.adsbygoogle || [];
    queue.tagForChildDirectedTreatment = childDirected ? 1 : 0;
    queue.tagForUnderAgeOfConsent = underAgeOfConsent ? 1 : 0;
    queue.maxAdContentRating = rating;
    queue.requestNonPersonalizedAds = 1;  // a child's page asks for no personalised ad
  }

  // Loads the network's script, once, and only with the configuration in.
  function start() {
    if (started || !wanted() || !tags) return;
    started = true;
    var script = tagged(document.createElement("script"));
    script.async = true;
    script.crossOrigin = "anonymous";
    script.setAttribute("data-ad-client", settings.client);
    if (settings.test) script.setAttribute("data-adbreak-test", "on");
    if (settings.admobInterstitialUnit) script.setAttribute("data-admob-interstitial-slot", settings.admobInterstitialUnit);
    script.src = settings.script + "?client=" + encodeURIComponent(settings.client);
    script.onerror = function() { console.warn("popjoy: no ads: the ad script did not load"); };
    push({ preloadAdBreaks: "on", sound: "on", onReady: function() { tell(events.ready, 0); } });
    document.head.appendChild(script);
  }

  // The banner's box: centred at the top of the window, wholly in the letterbox
  // above the stage where that has room, else over the stage's top.
  function place(box) {
    var canvas = document.getElementById("canvas").getBoundingClientRect();
    var scale = Math.min(canvas.width / stage.w, canvas.height / stage.h);
    var above = (canvas.height - stage.h * scale) / 2;
    box.style.top = (above >= bannerSize.h ? above - bannerSize.h : 0) + canvas.top + "px";
    box.style.left = canvas.left + (canvas.width - bannerSize.w) / 2 + "px";
  }
  window.addEventListener("resize", function() { Object.keys(banners).forEach(function(id) { place(banners[id]); }); });

  function bannerLoad(id) {
    if (banners[id] || !settings.bannerUnit) {
      if (!settings.bannerUnit) tell(events.bannerUnfilled, id, "no banner unit");
      return;
    }
    var box = document.createElement("div");
    box.className = "popjoy-banner";
    box.style.cssText = "position:fixed;z-index:1;width:" + bannerSize.w + "px;height:" + bannerSize.h + "px;display:none";
    var unit = tagged(document.createElement("ins"));
    unit.className = "adsbygoogle";
    unit.style.cssText = "display:inline-block;width:" + bannerSize.w + "px;height:" + bannerSize.h + "px";
    unit.setAttribute("data-ad-client", settings.client);
    unit.setAttribute("data-ad-slot", settings.bannerUnit);
    box.appendChild(unit);
    banners[id] = box;
    place(box);
    document.body.appendChild(box);
    // The network marks the unit filled or unfilled when it has answered; an
    // empty unit stays out of sight and out of the way of touches.
    new MutationObserver(function(changes, watch) {
      var status = unit.getAttribute("data-ad-status");
      if (!status) return;
      watch.disconnect();
      if (status !== "filled") box.style.visibility = "hidden";
      tell(status === "filled" ? events.bannerFilled : events.bannerUnfilled, id, status);
    }).observe(unit, { attributes: true, attributeFilter: ["data-ad-status"] });
    if (push({})) return;
    bannerRelease(id);
    tell(events.bannerUnfilled, id, "error");
  }

  function bannerShow(id, shown) {
    if (banners[id]) banners[id].style.display = shown ? "block" : "none";
  }

  function bannerRelease(id) {
    if (!banners[id]) return;
    banners[id].remove();
    delete banners[id];
  }

  function sound(on) {
    var context = Module.SDL2 && Module.SDL2.audioContext;
    if (!context) return;
    (on ? context.resume() : context.suspend()).catch(function() {});
  }

  // An ad break between two screens. Before its ad the game is held and silent
  // at once (the ad shows as soon as beforeAd returns); after it, it plays on.
  function adBreak(id, type, name) {
    var asked = push({
      type: type,
      name: name,
      beforeAd: function() {
        breakOn = id;
        sound(false);
        tell(events.breakStarted, id);
      },
      afterAd: function() {
        if (breakOn === id) breakOn = 0;
        sound(true);
        tell(events.breakEnded, id);
      },
      adBreakDone: function(info) {
        if (breakOn === id) {
          breakOn = 0;
          sound(true);
        }
        tell(events.breakDone, id, info && typeof info.breakStatus === "string" ? info.breakStatus : "");
      },
    });
    if (!asked) tell(events.breakDone, id, "error");
  }

  return {
    wanted: wanted, configure: configure, start: start, adBreak: adBreak,
    bannerLoad: bannerLoad, bannerShow: bannerShow, bannerRelease: bannerRelease,
    breakOn: function() { return breakOn !== 0; },
  };
})();
