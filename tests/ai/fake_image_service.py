#!/usr/bin/python3
"""A stand-in of the online image service, on 127.0.0.1 and a free port.

Usage: fake_image_service.py LOG SWITCHES ACCESS_KEY SECRET_KEY
Prints "PORT <n>" once listening and appends one JSON line per request to LOG:
  {"method", "path", "host", "contentType", "xDate", "contentSha256",
   "authorization", "body", "bodySha256", "signatureOk"}
where "signatureOk" tells whether the Authorization header is the service's
HMAC-SHA256 signature, computed here afresh from the request's own X-Date,
Host, query and body and the two keys given.

A POST is answered from SWITCHES, a JSON file read afresh for every request:
  "answer": "inline"    (default) "data"."binary_data_base64" holds one PNG
            "url"       "data"."image_urls" names /picture.png of this server
            "urls"      "data"."image_urls" is "imageUrls" ("{port}" replaced)
            "empty"     both arrays empty
            "error"     HTTP 500 with a JSON error body
            "notjson"   200 with a body that is no JSON
            "oversized" 200 with a body of "bytes" (default 40 MiB)
            "hugeheader" an inline PNG whose header states 20000 x 20000
  "width", "height": the PNG's size (default 400 x 300), made with Pillow.
A GET of /picture.png answers that PNG; any other GET is 404.
"""
import base64
import hashlib
import hmac
import http.server
import io
import json
import os
import struct
import sys
import threading
import urllib.parse
import zlib

from PIL import Image

LOG, SWITCHES, ACCESS_KEY, SECRET_KEY = sys.argv[1:5]
log_lock = threading.Lock()
SIGNED_HEADERS = "content-type;host;x-content-sha256;x-date"


def switches():
    try:
        with open(SWITCHES) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def png(width, height):
    out = io.BytesIO()
    Image.new("RGB", (width, height), (30, 144, 255)).save(out, "PNG")
    return out.getvalue()


def huge_header_png():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", 20000, 20000, 1, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\x00"))
            + chunk(b"IEND", b""))


def hmac_sha256(key, message):
    if not key or not message:
        return b""
    return hmac.new(key, message, hashlib.sha256).digest()


def hex_hash(data):
    return hashlib.sha256(data).hexdigest() if data else ""


def expected_authorization(host, action, version, content_type, x_date, body):
    body_hash = hex_hash(body)
    canonical = "\n".join(["POST", "/", "Action=%s&Version=%s" % (action, version),
                           "content-type:" + content_type, "host:" + host,
                           "x-content-sha256:" + body_hash, "x-date:" + x_date, "",
                           SIGNED_HEADERS, body_hash])
    day = x_date[:8]
    scope = "%s/cn-north-1/cv/request" % day
    to_sign = "\n".join(["HMAC-SHA256", x_date, scope, hex_hash(canonical.encode())])
    key = SECRET_KEY.encode()
    for step in (day, "cn-north-1", "cv", "request"):
        key = hmac_sha256(key, step.encode())
    signature = hmac_sha256(key, to_sign.encode()).hex()
    return "HMAC-SHA256 Credential=%s/%s, SignedHeaders=%s, Signature=%s" % (
        ACCESS_KEY, scope, SIGNED_HEADERS, signature)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        host = self.headers.get("Host", "")
        content_type = self.headers.get("Content-Type", "")
        x_date = self.headers.get("X-Date", "")
        authorization = self.headers.get("Authorization", "")
        entry = {
            "method": self.command, "path": self.path, "host": host, "contentType": content_type,
            "xDate": x_date, "contentSha256": self.headers.get("X-Content-Sha256", ""),
            "authorization": authorization, "body": body.decode("utf-8", "replace"),
            "bodySha256": hashlib.sha256(body).hexdigest(),
            "signatureOk": authorization == expected_authorization(
                host, query.get("Action", [""])[0], query.get("Version", [""])[0], content_type, x_date, body),
        }
        with log_lock, open(LOG, "a") as f:
            f.write(json.dumps(entry) + "\n")

    def send(self, status, body, content_type="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.record(b"")
        s = switches()
        if urllib.parse.urlsplit(self.path).path == "/picture.png":
            self.send(200, png(s.get("width", 400), s.get("height", 300)), "image/png")
        else:
            self.send(404, b"")

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.record(body)
        s = switches()
        answer = s.get("answer", "inline")
        port = self.server.server_address[1]
        urls, inline = [], []
        if answer == "error":
            return self.send(500, b'{"code":50000,"message":"Internal Error"}')
        if answer == "notjson":
            return self.send(200, b"<html>gateway says hello</html>", "text/html")
        if answer == "oversized":
            size = s.get("bytes", 40 << 20)
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            chunk = b" " * (1 << 20)
            try:
                for start in range(0, size, len(chunk)):
                    self.wfile.write(chunk[:size - start])
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        if answer == "inline":
            inline = [base64.b64encode(png(s.get("width", 400), s.get("height", 300))).decode()]
        elif answer == "hugeheader":
            inline = [base64.b64encode(huge_header_png()).decode()]
        elif answer == "url":
            urls = ["http://127.0.0.1:%d/picture.png" % port]
        elif answer == "urls":
            urls = [u.replace("{port}", str(port)) for u in s.get("imageUrls", [])]
        reply = {"code": 10000, "data": {"binary_data_base64": inline, "image_urls": urls},
                 "message": "Success", "status": 10000}
        self.send(200, json.dumps(reply).encode())


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
