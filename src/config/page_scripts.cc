/*
 * Holds two JavaScript texts that carry command calls between the page and the native side, and
 * gives them out as one pair. The page-world script offers invoke and listen, and sends each call
 * as a vardlune:call event with JSON text. The bridge-world script adds the page address and a
 * random document token, then posts the call to the native message handler. The answer returns as
 * a vardlune:reply event and settles the promise kept under the call's id. Native events enter
 * through __vardluneDeliver, which passes them on as vardlune:event only when the token is this
 * document's own.
 */
#include "config/page_scripts.h"

namespace vardlune_lite {
namespace {

// Runs in the page's own world at document start, before any page script.
// The browser primitives it needs are captured first so that later page
// code replacing them cannot divert replies or events.
constexpr std::string_view kPageWorld = R"JS((() => {
  'use strict';
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, '__VARDLUNE__')) return;
  const w = window;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const on = EventTarget.prototype.addEventListener;
  const Custom = CustomEvent;
  const Plain = Event;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const encode = btoa;
  const pending = new Map();
  const handlers = new Map();
  let nextCall = 1;
  let nextHandler = 1;

  const base64 = (data) => {
    const bytes = data instanceof ArrayBuffer
      ? new Uint8Array(data) : new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return encode(text);
  };

  on.call(w, 'vardlune:reply', (event) => {
    let message;
    try { message = parse(event.detail); } catch (_) { return; }
    const call = pending.get(message.id);
    if (!call) return;
    pending.delete(message.id);
    if (message.reply && message.reply.ok) call.resolve(message.reply.value);
    else call.reject(message.reply ? message.reply.value : 'malformed reply');
  });

  on.call(w, 'vardlune:event', (event) => {
    let message;
    try { message = parse(event.detail); } catch (_) { return; }
    for (const id of message.handlers || []) {
      const handler = handlers.get(id);
      if (!handler) continue;
      try { handler(message.payload); } catch (error) { setTimeout(() => { throw error; }); }
    }
  });

  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      const id = nextCall++;
      let detail;
      try {
        const call = { id, command: String(command) };
        if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) call.raw = base64(args);
        else call.args = args === undefined ? {} : args;
        detail = stringify(call);
      } catch (error) {
        reject(String(error && error.message || error));
        return;
      }
      pending.set(id, { resolve, reject });
      dispatch.call(w, new Custom('vardlune:call', { detail }));
    });
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
    const handlerId = nextHandler++;
    handlers.set(handlerId, handler);
    return invoke('plugin:event|listen', { event, handler: handlerId }).then(
      (eventId) => () => {
        handlers.delete(handlerId);
        return invoke('plugin:event|unlisten', { event, eventId });
      },
      (error) => { handlers.delete(handlerId); throw error; });
  }

  Object.defineProperty(w, '__VARDLUNE__', {
    value: Object.freeze({ invoke, listen }),
    enumerable: false, configurable: false, writable: false,
  });
  const ready = () => dispatch.call(w, new Plain('vardlune-ready'));
  if (document.readyState === 'loading') on.call(document, 'DOMContentLoaded', ready, { once: true });
  else ready();
})();
)JS";

// Runs in the isolated bridge world.  The page URL it reports is read here,
// where page scripts cannot reach; the UI process checks it against the web
// view's own URI as well.
constexpr std::string_view kBridgeWorld = R"JS((() => {
  'use strict';
  if (window.top !== window) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.vardlune;
  if (!handler) return;
  // Names this document to the UI process, so that events meant for it are
  // never handed to a later document in the same window.
  const page = Array.from(crypto.getRandomValues(new Uint8Array(16)),
    (b) => b.toString(16).padStart(2, '0')).join('');
  const answer = (id, replyText) => window.dispatchEvent(new CustomEvent('vardlune:reply', {
    detail: '{"id":' + id + ',"reply":' + replyText + '}',
  }));
  const fail = (id, error) =>
    answer(id, JSON.stringify({ ok: false, value: String((error && error.message) || error) }));
  window.addEventListener('vardlune:call', (event) => {
    if (typeof event.detail !== 'string') return;
    // The page world writes the id first, so a call that cannot be read or
    // passed on here (too deeply nested, too large) is still answered.
    const lead = /^\{"id":(\d{1,15}),/.exec(event.detail);
    if (!lead) return;
    const id = Number(lead[1]);
    try {
      const call = JSON.parse(event.detail);
      if (!call || call.id !== id || typeof call.command !== 'string') throw new Error('malformed command call');
      const message = JSON.stringify({
        command: call.command, args: call.args, raw: call.raw, href: window.location.href, page,
      });
      handler.postMessage(message).then(
        (text) => answer(id, typeof text === 'string' ? text : '{"ok":false,"value":"malformed reply"}'),
        (error) => fail(id, error));
    } catch (error) {
      fail(id, error);
    }
  });
  globalThis.__vardluneDeliver = (token, text) => {
    if (token === page) window.dispatchEvent(new CustomEvent('vardlune:event', { detail: text }));
  };
})();
)JS";

// The two scripts share a text format and must change together. The bridge takes the id from the
// start of the call text, so the page world has to write id as its first key:
// {"id":7,"command":"x","args":{}} gives 7, whereas text led by command matches nothing and gets
// no reply. At most 15 digits are accepted, which keeps ids among the integers JavaScript holds
// exactly. The reply text is pasted into the event detail unparsed, so it has to be JSON itself:
// an object whose ok decides between resolving and rejecting, and whose value is passed on.
constexpr PageScript kScriptInterface{"script-interface", kPageWorld, kBridgeWorld};

}  // namespace

// The reference is to a constant that lives for the whole run, so callers may keep it. In the page
// script, listen stores its handler before it sends the call, so an event that comes ahead of the
// reply still finds it; a refused listen removes the handler again. Unlistening drops the handler
// first, so events arriving late are ignored.
const PageScript& script_interface() { return kScriptInterface; }

}  // namespace vardlune_lite
