#pragma once
// The page side of the bridge, injected at document start into the top frame of our pages.
// Frozen so page code cannot replace it; answers are JSON text parsed here.
namespace velk::fw::gtk {

inline constexpr const char* kBridgeScript = R"JS((function () {
  'use strict';
  if (window.__VELK__ || !window.webkit || !window.webkit.messageHandlers || !window.webkit.messageHandlers.velk) return;
  var handler = window.webkit.messageHandlers.velk;
  var listeners = new Map();
  var nextId = 1;
  function text(e) { return typeof e === 'string' ? e : String(e && e.message ? e.message : e); }
  function invoke(cmd, args) {
    var msg;
    try {
      msg = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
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
  function listen(event, handlerFn) {
    return invoke('event|listen', { event: event }).then(function () {
      var id = nextId++;
      var set = listeners.get(event);
      if (!set) { set = new Map(); listeners.set(event, set); }
      set.set(id, handlerFn);
      return function unlisten() {
        var s = listeners.get(event);
        if (!s || !s.delete(id)) return;
        if (s.size === 0) listeners.delete(event);
        invoke('event|unlisten', { event: event }).catch(function () {});
      };
    });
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
  Object.defineProperty(window, '__VELK__', {
    value: Object.freeze({ invoke: invoke, listen: listen, dispatchBatch: dispatchBatch }),
    writable: false, configurable: false, enumerable: false
  });
})();)JS";

}  // namespace velk::fw::gtk
