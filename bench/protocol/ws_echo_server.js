'use strict';
// The reference: a plain ws server that handles the same frames the same way
// and answers on the same socket. Prints its port, then serves until stdin ends.
const common = require(require('path').join(__dirname, 'common.js'));
const WebSocket = common.loadWs();
const server = new WebSocket.Server({ host: '127.0.0.1', port: 0 }, () => {
  process.stdout.write(server.address().port + '\n');
});
server.on('connection', (socket) => {
  socket.on('message', common.handler((message) =>
    socket.send(JSON.stringify({ event: 'logMessage', payload: { message: message } }))));
});
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
