#!/usr/bin/python3
"""Plays the store page against the program's store server (Debian's
python3-websockets), or writes zip files for the tests.

  storepage.py              reads commands as JSON lines on stdin:
    {"op": "open", "id": ID, "port": N, "origin": TEXT or null}
    {"op": "send", "id": ID, "text": TEXT}
    {"op": "sendBig", "id": ID, "bytes": N}   one text frame of N bytes
    {"op": "close", "id": ID}
  and writes one JSON line per happening on stdout:
    {"id", "event": "open"} | {"id", "event": "refused", "status": N}
    {"id", "frame": OBJECT or "raw": TEXT} | {"id", "event": "closed", "code": N}

  storepage.py --zip OUT NAME CONTENT [NAME CONTENT ...]
    writes the entries as given (a NAME ending in "/" is a folder), "../"
    names included.
"""
import asyncio
import json
import sys
import zipfile

if len(sys.argv) > 1 and sys.argv[1] == "--zip":
    with zipfile.ZipFile(sys.argv[2], "w") as archive:
        rest = sys.argv[3:]
        for name, content in zip(rest[0::2], rest[1::2]):
            archive.writestr(name, content)
    sys.exit(0)

import websockets  # noqa: E402

sockets = {}


def say(entry):
    sys.stdout.write(json.dumps(entry) + "\n")
    sys.stdout.flush()


async def listen(ident, socket):
    try:
        async for message in socket:
            if isinstance(message, bytes):
                message = message.decode("utf-8", "replace")
            try:
                say({"id": ident, "frame": json.loads(message)})
            except ValueError:
                say({"id": ident, "raw": message})
    except websockets.ConnectionClosed:
        pass
    say({"id": ident, "event": "closed", "code": socket.close_code})


async def open_socket(ident, port, origin):
    try:
        socket = await websockets.connect("ws://127.0.0.1:%d" % port, origin=origin,
                                          max_size=None, ping_interval=None)
    except websockets.InvalidStatusCode as refused:
        say({"id": ident, "event": "refused", "status": refused.status_code})
        return
    except (OSError, websockets.WebSocketException) as error:
        say({"id": ident, "event": "refused", "status": 0, "error": str(error)})
        return
    sockets[ident] = socket
    say({"id": ident, "event": "open"})
    asyncio.ensure_future(listen(ident, socket))


async def main():
    loop = asyncio.get_event_loop()
    while True:
        line = await loop.run_in_executor(None, sys.stdin.readline)
        if not line:
            break
        command = json.loads(line)
        ident = command.get("id")
        op = command["op"]
        if op == "open":
            await open_socket(ident, command["port"], command.get("origin"))
        elif op == "send" and ident in sockets:
            try:
                await sockets[ident].send(command["text"])
            except websockets.ConnectionClosed:
                pass
        elif op == "sendBig" and ident in sockets:
            try:
                await sockets[ident].send("x" * command["bytes"])
            except websockets.ConnectionClosed:
                pass
        elif op == "close" and ident in sockets:
            await sockets[ident].close()
    for socket in sockets.values():
        await socket.close()


asyncio.run(main())
