#!/usr/bin/env python3
"""Google's sign-in and the YouTube Data API as the program uses them, for tests.

Usage: fake_google.py SCENARIO LOG
Listens on 127.0.0.1 at a free port and prints "PORT <n>" first. Appends one
JSON line per request to LOG: {"route", "method", "path", "host",
"authorization", "accept", "contentType", "query": {...}, "form": {...},
"body": "..."}.

Routes: "/auth" (authorize), "/token" (token), "/oauth2/v1/userinfo"
(userinfo), "/youtube/v3/liveBroadcasts" (broadcasts), "/youtube/v3/videos"
(videos), "/youtube/v3/liveChat/messages" (chat).

SCENARIO names a JSON file, read afresh for every request, mapping a route to
what it answers; a route it leaves out gives the default below.
  authorize: {"code": "4%2Fabc", "state": "<another state>", "error": "..."}
      a 302 to the request's redirect_uri with code (already encoded) and
      state (the request's own unless given), or with error and the state
  token:authorization_code, token:refresh_token, userinfo, broadcasts, videos,
  chat: {"status": n, "body": {...} or "text", "held": true, "never": true}
      held: no answer while the scenario still says held; never: no answer.
Every API route checks "Authorization: Bearer <t>" against the access tokens
the token route has handed out (and the scenario's "tokens" list): another
answers 401.
"""
import http.server
import json
import os
import sys
import threading
import time
import urllib.parse

SCENARIO, LOG = sys.argv[1], sys.argv[2]
lock = threading.Lock()
issued = set()

DEFAULTS = {
    "token:authorization_code": {"body": {"access_token": "tb-at-5f2c91", "refresh_token": "tb-rt-8d03e7",
                                          "expires_in": 3599, "id_token": "tb-id-77a1", "token_type": "Bearer"}},
    "token:refresh_token": {"body": {"access_token": "tb-at-5f2c91", "expires_in": 3599, "token_type": "Bearer"}},
    "userinfo": {"body": {"email": "u@example.test", "verified_email": True}},
    "broadcasts": {"body": {"items": [{"id": "B1", "snippet": {"title": "Tonight", "liveChatId": "C1"},
                                       "status": {"lifeCycleStatus": "live"}}]}},
    "videos": {"body": {"items": [{"id": "B1", "liveStreamingDetails": {"concurrentViewers": "42"}}]}},
    "chat": {"body": {"id": "M1", "snippet": {"type": "textMessageEvent"}}},
}
ROUTES = {
    "/auth": "authorize",
    "/token": "token",
    "/oauth2/v1/userinfo": "userinfo",
    "/youtube/v3/liveBroadcasts": "broadcasts",
    "/youtube/v3/videos": "videos",
    "/youtube/v3/liveChat/messages": "chat",
}


def scenario():
    try:
        with open(SCENARIO) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def plan_for(route):
    return scenario().get(route, DEFAULTS.get(route, {}))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def json_answer(self, status, body):
        data = body.encode() if isinstance(body, str) else json.dumps(body).encode()
        self.answer(status, data, [("Content-Type", "application/json")])

    def handle_request(self):
        url = urllib.parse.urlsplit(self.path)
        route = ROUTES.get(url.path.rstrip("/") or url.path, "unknown")
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        form = {}
        if self.headers.get("Content-Type", "").startswith("application/x-www-form-urlencoded"):
            form = {k: v[0] for k, v in urllib.parse.parse_qs(raw, keep_blank_values=True).items()}
        query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
        if route == "token":
            route = "token:" + form.get("grant_type", "")
        line = {"route": route, "method": self.command, "path": self.path,
                "host": self.headers.get("Host", ""), "authorization": self.headers.get("Authorization", ""),
                "accept": self.headers.get("Accept", ""), "contentType": self.headers.get("Content-Type", ""),
                "query": query, "form": form, "body": raw}
        with lock, open(LOG, "a") as f:
            f.write(json.dumps(line) + "\n")

        if route == "authorize":
            plan = plan_for("authorize")
            target = query.get("redirect_uri", "")
            state = urllib.parse.quote(plan.get("state", query.get("state", "")), safe="")
            if "error" in plan:
                location = "%s?error=%s&state=%s" % (target, plan["error"], state)
            else:
                location = "%s?code=%s&state=%s" % (target, plan.get("code", "4%2Fabc"), state)
            self.answer(302, b"", [("Location", location)])
            return
        if route == "unknown":
            self.json_answer(404, {"error": "not found"})
            return
        plan = plan_for(route)
        if plan.get("never"):
            time.sleep(120)
            return
        while plan.get("held"):
            time.sleep(0.05)
            plan = plan_for(route)
        if not route.startswith("token:"):
            token = self.headers.get("Authorization", "")
            known = issued | set(scenario().get("tokens", []))
            if not token.startswith("Bearer ") or token[len("Bearer "):] not in known:
                self.json_answer(401, {"error": {"code": 401, "message": "Invalid Credentials"}})
                return
        status = plan.get("status", 200)
        body = plan.get("body", {})
        if route.startswith("token:") and status == 200 and isinstance(body, dict) and body.get("access_token"):
            with lock:
                issued.add(body["access_token"])
        self.json_answer(status, body)

    do_GET = handle_request
    do_POST = handle_request


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that gave up on an answer (a timeout the test provokes) is
        # no fault of the fake.
        if isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            return
        super().handle_error(request, client_address)


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
