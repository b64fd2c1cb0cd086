#pragma once

// The op codes of the OBS Studio remote-control protocol that the client uses.
namespace OBSWebSocketOpCode {
enum OBSWebSocketOpCode {
    Hello = 0,
    Identify = 1,
    Identified = 2,
    Event = 5,
    Request = 6,
    RequestResponse = 7,
    RequestBatch = 8,
};
}  // namespace OBSWebSocketOpCode
