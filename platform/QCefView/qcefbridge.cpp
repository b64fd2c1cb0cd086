/*
 * Relays calls from a page's JavaScript to Qt signals and carries query answers back. The script
 * from bridgeScript() opens the web channel and wraps the published object; on the C++ side each
 * incoming call becomes one signal and nothing is stored. The state lives in the page: a queue of
 * calls made before the channel is up, and a table of open queries by id. An answer reaches its
 * callbacks when queryAnswered is emitted with the same id. The object has to be registered on the
 * channel under the name given to bridgeScript(), because the script looks it up by that name.
 */
#include "qcefbridge.h"

#include <QDebug>
#include <QFile>

QCefBridge::QCefBridge(QObject* parent)
    : QObject(parent)
{
}

// No answer goes back. A page call invoke('open', 1, 'a') arrives as method "open" with the
// arguments 1 and "a"; with no further arguments the list is empty.
void QCefBridge::invoke(const QString& method, const QVariantList& arguments)
{
    emit sigInvoke(method, arguments);
}

// The page counts ids from 1 in each document, so an id is unique only within one page load. A
// missing or null request arrives as an empty string. The page drops its entry at the first
// answer, so a second one for the same id does nothing.
void QCefBridge::query(qint64 id, const QString& request)
{
    emit sigQuery(id, request);
}

// Each report holds the full set and replaces the one before; two empty lists mean the last marks
// are gone.
void QCefBridge::reportRegions(const QVariantList& draggable, const QVariantList& nonDraggable)
{
    emit sigRegions(draggable, nonDraggable);
}

namespace {
// window.NAME: invoke(method, ...args) and query({request, onSuccess, onFailure}).
// Calls made before the channel is up wait in a queue. The drag-region report walks
// the elements once the document is parsed and whenever the window is resized, and
// sends only when something is marked or the marks went away.
const char kBridgeScript[] = R"JS(
(function () {
  'use strict';
  var NAME = '@NAME@';
  if (window[NAME]) return;
  var native = null, waiting = [], pending = {}, nextId = 1, lastRegions = '';
  function withNative(fn) { if (native) fn(native); else waiting.push(fn); }
  window[NAME] = Object.freeze({
    invoke: function (method) {
      var args = Array.prototype.slice.call(arguments, 1);
      withNative(function (n) { n.invoke(String(method), args); });
    },
    query: function (q) {
      q = q || {};
      var id = nextId++;
      pending[id] = q;
      var request = q.request === undefined || q.request === null ? '' : String(q.request);
      withNative(function (n) { n.query(id, request); });
      return id;
    }
  });
  function regionOf(value) {
    return value === 'drag' ? 1 : (value === 'no-drag' ? 2 : 0);
  }
  function reportRegions() {
    if (!document.body) return;
    var drag = [], noDrag = [];
    var all = document.body.getElementsByTagName('*');
    for (var i = 0; i < all.length; ++i) {
      var style = window.getComputedStyle(all[i]);
      var kind = regionOf(style.getPropertyValue('-webkit-app-region') || style.webkitAppRegion);
      if (!kind) continue;
      var r = all[i].getBoundingClientRect();
      if (r.width <= 0 || r.height <= 0) continue;
      (kind === 1 ? drag : noDrag).push([r.left, r.top, r.width, r.height]);
    }
    var key = JSON.stringify([drag, noDrag]);
    if (key === lastRegions || (lastRegions === '' && !drag.length && !noDrag.length)) return;
    lastRegions = key;
    withNative(function (n) { n.reportRegions(drag, noDrag); });
  }
  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) { setTimeout(connect, 10); return; }
    // The client tells the program after every batch of property updates that
    // it is idle again, and from then on the program looks for updates to send
    // every 50 ms, for as long as the page lives. The bridge has no property
    // that changes, so the client never says so, and a page costs no wake-ups.
    var transport = qt.webChannelTransport;
    var idle = JSON.stringify({type: QWebChannelMessageTypes.idle});
    var quiet = {
      send: function (data) { if (data !== idle) transport.send(data); }
    };
    Object.defineProperty(quiet, 'onmessage', {
      get: function () { return transport.onmessage; },
      set: function (fn) { transport.onmessage = fn; }
    });
    new QWebChannel(quiet, function (channel) {
      var n = channel.objects[NAME];
      n.queryAnswered.connect(function (id, success, response, error) {
        var q = pending[id];
        delete pending[id];
        if (!q) return;
        if (success) { if (typeof q.onSuccess === 'function') q.onSuccess(response); }
        else if (typeof q.onFailure === 'function') q.onFailure(error, response);
      });
      native = n;
      waiting.splice(0).forEach(function (fn) { fn(n); });
    });
  }
  connect();
  if (document.readyState === 'loading')
    document.addEventListener('DOMContentLoaded', reportRegions);
  else
    reportRegions();
  window.addEventListener('resize', reportRegions);
})();
)JS";
} // namespace

// The name is pasted unescaped into a single-quoted JavaScript string, so it must hold no quote,
// backslash or line break.
QString QCefBridge::bridgeScript(const QString& name)
{
    // The channel's client is compiled into the web channel library.
    static const QString client = [] {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning() << "QCefBridge: the web channel client script is missing";
            // The static keeps this empty result too, so the file is not tried again and the
            // warning appears once.
            return QString();
        }
        return QString::fromUtf8(file.readAll());
    }();
    QString own = QString::fromLatin1(kBridgeScript);
    own.replace(QStringLiteral("@NAME@"), name);
    // The client goes first because connect() runs as soon as the bridge script does and needs
    // QWebChannel defined.
    return client + QLatin1Char('\n') + own;
}
