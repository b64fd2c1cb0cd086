'use strict';
// The routing benchmark plugin: keeps the contexts of the keys that appear
// and, told so through its global settings, sends "count" setTitle frames
// (titles prefix + number) or setImage frames (the given image) to them in
// turn; "report" answers how many keys it knows. It runs from a copy;
// $TB_BENCH_PROTOCOL_DIR is the protocol benchmark's folder.
const common = require(require('path').join(process.env.TB_BENCH_PROTOCOL_DIR, 'common.js'));
const args = process.argv.slice(2);
const argument = (name) => args[args.indexOf(name) + 1];
const WebSocket = common.loadWs();
const socket = new WebSocket('ws://127.0.0.1:' + argument('-port'));
const contexts = [];
socket.on('open', () => socket.send(JSON.stringify({ event: argument('-registerEvent'), uuid: argument('-pluginUUID') })));
socket.on('message', (data) => {
  const frame = JSON.parse(data.toString());
  if (frame.event === 'willAppear') {
    if (!contexts.includes(frame.context))
      contexts.push(frame.context);
    return;
  }
  const run = frame.event === 'didReceiveGlobalSettings' && frame.payload.settings;
  if (!run)
    return;
  if (run.report) {
    socket.send(JSON.stringify({ event: 'logMessage', payload: { message: 'keys ' + contexts.length } }));
    return;
  }
  for (let i = 0; i < run.count; ++i) {
    const context = contexts[i % contexts.length];
    if (run.image)
      socket.send(JSON.stringify({ event: 'setImage', context: context, payload: { image: run.image, target: 0 } }));
    else
      socket.send(JSON.stringify({ event: 'setTitle', context: context, payload: { title: run.prefix + i, target: 0 } }));
  }
});
socket.on('close', () => process.exit(0));
