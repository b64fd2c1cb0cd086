#!/usr/bin/env python3
"""A small HTTP server for download tests, on 127.0.0.1 and a free port.

Usage: fake_http.py ROOT LOG [SWITCHES]
Serves the files under ROOT (HEAD and GET, byte ranges as 206 with
Content-Range), appends one JSON line per request to LOG
({"method", "path", "host", "range"}) and prints "PORT <n>" once listening.
SWITCHES names a JSON file, read afresh for every request, that maps a path
(without its query, which a test may use to tell its requests apart) to
what goes wrong with it:
  "acceptRanges": value of Accept-Ranges, null for none (default "bytes")
  "ignoreRange": true   ranged GETs get the whole file with 200
  "status": n           every request answers n without a body
  "statusAt": {"S": n}  a GET whose range starts at S answers n
  "redirect": "URL"     every request answers 302 to URL
  "dropOnce": {"start": S, "after": n}  the first GET from S closes after n bytes
  "extraBytes": n       ranged replies bring n bytes past their range
  "stallAt": S          a GET from S sends its headers, then nothing
  "shortBy": n          replies end n bytes early and close
  "throttle": n         bytes per second per connection
  "hold": true          requests get no answer at all
  "holdUntilLine": true each request waits for a line of its own on standard
                        input (lines sent early are kept), then is answered
A request left hanging ("stallAt", "hold") logs a second line with the method
"CLOSED" once the client has closed its connection.
"""
import http.server
import json
import os
import re
import sys
import threading
import time

ROOT, LOG = sys.argv[1], sys.argv[2]
SWITCHES = sys.argv[3] if len(sys.argv) > 3 else None
log_lock = threading.Lock()
dropped = set()
released = threading.Semaphore(0)


def read_releases():
    for _ in sys.stdin:
        released.release()


def switches_for(path):
    if not SWITCHES or not os.path.exists(SWITCHES):
        return {}
    try:
        with open(SWITCHES) as f:
            return json.load(f).get(path, {})
    except ValueError:
        return {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self):
        line = json.dumps({"method": self.command, "path": self.path,
                           "host": self.headers.get("Host", ""),
                           "range": self.headers.get("Range", "")})
        with log_lock, open(LOG, "a") as f:
            f.write(line + "\n")

    def plain(self, status, headers=()):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", "0")
        self.send_header("Connection", "close")
        self.end_headers()

    def do_HEAD(self):
        self.serve(False)

    def do_GET(self):
        self.serve(True)

    def serve(self, body):
        self.record()
        self.close_connection = True
        sw = switches_for(self.path.split("?")[0])
        if sw.get("hold"):
            self.hang()
            return
        if sw.get("holdUntilLine"):
            released.acquire()
        if "redirect" in sw:
            self.plain(302, [("Location", sw["redirect"])])
            return
        if "status" in sw:
            self.plain(int(sw["status"]))
            return
        name = os.path.join(ROOT, self.path.lstrip("/").split("?")[0])
        if not os.path.isfile(name):
            self.plain(404)
            return
        size = os.path.getsize(name)
        accept = sw.get("acceptRanges", "bytes")
        first, last, ranged = 0, size - 1, False
        m = re.match(r"bytes=(\d+)-(\d*)$", self.headers.get("Range", ""))
        if m and body and not sw.get("ignoreRange"):
            first = int(m.group(1))
            last = int(m.group(2)) if m.group(2) else size - 1
            ranged = True
            code = sw.get("statusAt", {}).get(str(first))
            if code:
                self.plain(int(code))
                return
        extra = int(sw.get("extraBytes", 0)) if ranged else 0
        count = last - first + 1 + extra
        self.send_response(206 if ranged else 200)
        if accept is not None:
            self.send_header("Accept-Ranges", accept)
        if ranged:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
        self.send_header("Content-Length", str(count))
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Connection", "close")
        self.end_headers()
        if not body:
            return
        if ranged and sw.get("stallAt") == first:
            self.hang()
            return
        limit = count - int(sw.get("shortBy", 0))
        drop = sw.get("dropOnce")
        if drop and ranged and drop.get("start") == first and (self.path, first) not in dropped:
            dropped.add((self.path, first))
            limit = min(limit, int(drop["after"]))
        self.send_bytes(name, first, count, limit, int(sw.get("throttle", 0)))

    def send_bytes(self, name, first, count, limit, rate):
        piece = 64 * 1024
        if rate:
            piece = max(16, min(piece, rate // 20))
        sent = 0
        began = time.monotonic()
        with open(name, "rb") as f:
            f.seek(first)
            while sent < limit:
                data = f.read(min(piece, limit - sent))
                if not data:
                    data = b"\0" * min(piece, limit - sent)
                try:
                    self.wfile.write(data)
                except OSError:
                    return
                sent += len(data)
                if rate:
                    ahead = sent / rate - (time.monotonic() - began)
                    if ahead > 0:
                        time.sleep(ahead)
        self.wfile.flush()

    def hang(self):
        # Until the client gives up or the server is stopped.
        try:
            while self.rfile.read(1):
                pass
        except OSError:
            pass
        line = json.dumps({"method": "CLOSED", "path": self.path,
                           "host": self.headers.get("Host", ""),
                           "range": self.headers.get("Range", "")})
        with log_lock, open(LOG, "a") as f:
            f.write(line + "\n")


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
threading.Thread(target=read_releases, daemon=True).start()
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
