'use strict';
// What the benchmark plugin and the reference echo server share: the ws
// package from the test fixtures, and the one way both read a frame.
const path = require('path');

exports.loadWs = function loadWs() {
  const places = ['ws'];
  if (process.env.TB_TEST_FIXTURES)
    places.push(path.join(process.env.TB_TEST_FIXTURES, 'plugins', 'node_modules', 'ws'));
  places.push(path.join(__dirname, '..', '..', 'tests', 'fixtures', 'plugins', 'node_modules', 'ws'));
  for (const place of places) {
    try {
      return require(place);
    } catch (e) {
      // next place
    }
  }
  throw new Error('the ws package is missing: run "npm ci" in tests/fixtures/plugins');
};

// Parses every frame as a plugin would; counts key presses, answers a ping
// (also one in a key press's settings) with its number and "done" with the
// count so far.
exports.handler = function handler(reply) {
  let count = 0;
  return (data) => {
    const frame = JSON.parse(data.toString());
    const settings = frame.payload && frame.payload.settings;
    if (frame.event === 'keyDown' && !(settings && settings.ping !== undefined)) {
      ++count;
      return;
    }
    if (!settings)
      return;
    if (settings.ping !== undefined) {
      reply('pong ' + settings.ping);
    } else if (settings.done !== undefined) {
      reply('done ' + count);
      count = 0;
    }
  };
};
