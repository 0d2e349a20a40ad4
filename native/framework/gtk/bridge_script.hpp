#pragma once
// The page side of the bridge, injected at document start into the top frame of our pages.
// Frozen so page code cannot replace it; answers are JSON text parsed here. Every message carries
// this document's own token, and the first one announces it, so the native side can tell this
// page's listeners from those of the page it replaced whatever order the commit and our calls
// reach it in.
namespace velk::fw::gtk {

inline constexpr const char* kBridgeScript = R"JS((function () {
  'use strict';
  if (window.__VELK__ || !window.webkit || !window.webkit.messageHandlers || !window.webkit.messageHandlers.velk) return;
  var handler = window.webkit.messageHandlers.velk;
  var listeners = new Map();
  var nextId = 1;
  var doc = Array.from(window.crypto.getRandomValues(new Uint32Array(4)), function (n) { return n.toString(16); }).join('-');
  function text(e) { return typeof e === 'string' ? e : String(e && e.message ? e.message : e); }
  function invoke(cmd, args) {
    var msg;
    try {
      msg = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args, doc: doc });
    } catch (e) {
      return Promise.reject(text(e));
    }
    return handler.postMessage(msg).then(function (raw) {
      var a = JSON.parse(raw);
      if (Object.prototype.hasOwnProperty.call(a, 'err')) throw a.err;
      if (Object.prototype.hasOwnProperty.call(a, 'bytes')) {
        return fetch(a.bytes).then(function (r) {
          if (!r.ok) throw 'byte answer could not be read';
          return r.arrayBuffer();
        }).then(function (b) { return new Uint8Array(b); });
      }
      return a.ok;
    }, function (e) { throw text(e); });
  }
  function drop(event, id) {
    var s = listeners.get(event);
    if (!s || !s.delete(id)) return false;
    if (s.size === 0) listeners.delete(event);
    return true;
  }
  function listen(event, handlerFn) {
    // Held before the native side counts it: an event it sends before our answer arrives is heard.
    var id = nextId++;
    var set = listeners.get(event);
    if (!set) { set = new Map(); listeners.set(event, set); }
    set.set(id, handlerFn);
    return invoke('event|listen', { event: event }).then(function () {
      return function unlisten() {
        if (drop(event, id)) invoke('event|unlisten', { event: event }).catch(function () {});
      };
    }, function (e) { drop(event, id); throw e; });
  }
  function deliver(name, payload) {
    var set = listeners.get(name);
    if (!set) return;
    Array.from(set.values()).forEach(function (fn) {
      try { fn({ event: name, payload: payload }); } catch (e) { console.error(e); }
    });
  }
  function dispatchBatch(batchText) {
    JSON.parse(batchText).forEach(function (pair) { deliver(pair[0], pair[1]); });
    return true;
  }
  handler.postMessage(JSON.stringify({ doc: doc })).catch(function () {});
  // Each key and press the user made, as the page sees it, before any of the page's own listeners:
  // the window hands the page the next of the other kind only once it has seen this one.
  var input = window.webkit.messageHandlers.velkInput;
  if (input) {
    var seen = function (what) { return function (e) { if (e.isTrusted && (what === 'key' || e.pointerType === 'mouse')) input.postMessage(what); }; };
    window.addEventListener('keydown', seen('key'), true);
    window.addEventListener('pointerdown', seen('pointer'), true);
    window.addEventListener('pointerup', seen('pointer'), true);
  }
  Object.defineProperty(window, '__VELK__', {
    value: Object.freeze({ invoke: invoke, listen: listen, dispatchBatch: dispatchBatch }),
    writable: false, configurable: false, enumerable: false
  });
})();)JS";

}  // namespace velk::fw::gtk
