'use strict';
// The benchmark plugin: registers like any plugin and answers through the
// server's own command set ("logMessage"), so every answer goes through the
// program's dispatcher. It runs from a copy; $TB_BENCH_PROTOCOL_DIR is this
// folder's parent.
const common = require(require('path').join(process.env.TB_BENCH_PROTOCOL_DIR, 'common.js'));
const args = process.argv.slice(2);
const argument = (name) => args[args.indexOf(name) + 1];
const WebSocket = common.loadWs();
const socket = new WebSocket('ws://127.0.0.1:' + argument('-port'));
socket.on('open', () => socket.send(JSON.stringify({ event: argument('-registerEvent'), uuid: argument('-pluginUUID') })));
socket.on('message', common.handler((message) =>
  socket.send(JSON.stringify({ event: 'logMessage', payload: { message: message } }))));
socket.on('close', () => process.exit(0));
