// A stand-in for the network's web game ad script that records every call, for
// the browser tests (ads_test.mjs). Each record carries the child-directed
// configuration in force when the call was made: from the script's tag and the
// ad queue for the script and the breaks, from the unit itself for a banner.
// The test sets window.popjoyStub before the page loads:
//   { breaks: "hold" | "none", throws: false }
// "hold" shows every break's ad until popjoyStub.close() is called; "none"
// answers every break with no ad when popjoyStub.answer() is called; `throws`
// makes the script throw as it runs, after it has said it is ready, leaving a
// queue that throws at every later call.
(function() {
  "use strict";
  var stub = window.popjoyStub = Object.assign({ breaks: "hold", throws: false, calls: [], open: null }, window.popjoyStub || {});
  var tag = document.currentScript;
  var tagNames = ["data-tag-for-child-directed-treatment", "data-tag-for-under-age-of-consent",
                  "data-max-ad-content-rating", "data-adtest", "data-adbreak-test", "data-ad-client",
                  "data-admob-interstitial-slot"];
  var pending = window.adsbygoogle || [];
  function attributes(element) {
    var found = {};
    tagNames.forEach(function(name) { if (element && element.hasAttribute(name)) found[name] = element.getAttribute(name); });
    return found;
  }
  function inForce(element) {
    return {
      tag: attributes(element),
      queue: {
        tagForChildDirectedTreatment: pending.tagForChildDirectedTreatment,
        tagForUnderAgeOfConsent: pending.tagForUnderAgeOfConsent,
        maxAdContentRating: pending.maxAdContentRating,
        requestNonPersonalizedAds: pending.requestNonPersonalizedAds,
      },
    };
  }
  function record(call, detail, element) {
    stub.calls.push(Object.assign({ call: call, config: inForce(element) }, detail));
  }
  record("script", { src: tag && tag.src }, tag);
  if (stub.throws) {
    // Broken half-way: ready, then throwing at every call.
    var early = Array.prototype.slice.call(pending);
    window.adsbygoogle = { push: function(o) {
      if (!o.onReady) throw new Error("the ad script broke");
      record("adConfig", { preloadAdBreaks: o.preloadAdBreaks, sound: o.sound }, tag);
      setTimeout(o.onReady, 0);
    } };
    early.forEach(function(o) { window.adsbygoogle.push(o); });
    throw new Error("the ad script broke");
  }

  function show(o) {
    var cover = document.createElement("div");
    cover.id = "stub-interstitial";
    cover.textContent = "TEST AD " + o.name;
    cover.style.cssText = "position:fixed;inset:0;z-index:9;background:#FFD84D;color:#3B3355;display:flex;" +
      "align-items:center;justify-content:center;font:bold 40px sans-serif";
    if (o.beforeAd) o.beforeAd();
    document.body.appendChild(cover);
    stub.open = o.name;
    stub.close = function() {
      cover.remove();
      stub.open = null;
      if (o.afterAd) o.afterAd();
      if (o.adBreakDone) o.adBreakDone({ breakType: o.type, breakName: o.name, breakFormat: "interstitial", breakStatus: "viewed" });
    };
  }
  function fill(unit) {
    unit.setAttribute("data-adsbygoogle-status", "done");
    var ad = document.createElement("div");
    ad.className = "stub-banner";
    ad.textContent = "Test banner";
    ad.style.cssText = "width:320px;height:50px;background:#1DD1A1;color:#FFFFFF;display:flex;align-items:center;" +
      "justify-content:center;font:bold 20px sans-serif;box-sizing:border-box;border:3px solid #3B3355";
    unit.appendChild(ad);
    unit.setAttribute("data-ad-status", "filled");
  }
  function handle(o) {
    if (o.type !== undefined) {
      record("adBreak", { type: o.type, name: o.name }, tag);
      if (stub.breaks === "hold") return setTimeout(function() { show(o); }, 0);
      stub.unanswered = o.name;
      stub.answer = function() {
        stub.unanswered = null;
        if (o.adBreakDone) o.adBreakDone({ breakType: o.type, breakName: o.name, breakFormat: "interstitial", breakStatus: "noAdPreloaded" });
      };
      return;
    }
    if (o.preloadAdBreaks !== undefined || o.sound !== undefined || o.onReady) {
      record("adConfig", { preloadAdBreaks: o.preloadAdBreaks, sound: o.sound }, tag);
      if (o.onReady) setTimeout(o.onReady, 0);
      return;
    }
    var units = document.querySelectorAll("ins.adsbygoogle:not([data-adsbygoogle-status])");
    for (var i = 0; i < units.length; i++) {
      record("banner", { slot: units[i].getAttribute("data-ad-slot") }, units[i]);
      fill(units[i]);
    }
  }
  // As the network's script does: the queue becomes an object whose push runs at
  // once, keeping the page's settings; what was queued before runs now.
  var queued = Array.prototype.slice.call(pending);
  window.adsbygoogle = { push: handle, loaded: true };
  ["tagForChildDirectedTreatment", "tagForUnderAgeOfConsent", "maxAdContentRating", "requestNonPersonalizedAds"]
    .forEach(function(k) { window.adsbygoogle[k] = pending[k]; });
  pending = window.adsbygoogle;
  queued.forEach(handle);
})();
