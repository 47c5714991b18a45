#!/usr/bin/env python3
"""A stand-in for the community patch service, for tests. Standard library only.

Serves on 127.0.0.1 (a free port unless --port is given), prints the port on
the first line of its standard output and, with --port-file, also writes it
to that file (complete when it appears). It ends by itself when the process
that started it goes away, or after --max-seconds at the latest.

Service routes (what the client uses):
  GET    /patches            the patch list (needs "Authorization: Bearer <token>")
  POST   /upload             stores a patch from the body and the upload headers
  DELETE /delete/<uuid>      body {"tripKey": "..."}; needs the uploader's trip key
  GET    /files/<s3Path>     the stored program file of a patch

Uploads and deletions change the list only in stateful mode (--stateful, or
POST /__mode {"stateful": true}); otherwise they are answered but change
nothing. A list seeded with POST /__patches is served in both modes.

Control routes (never logged):
  GET    /__log[?min=N&timeout=S]  the request log as a JSON array, after waiting
                                   until it holds N entries (at most S seconds)
  DELETE /__log                    empties the log
  POST   /__script                 queues scripted replies (an object or an array)
  DELETE /__script                 drops every queued scripted reply
  GET    /__patches                the stored patches, bodies included
  POST   /__patches                replaces them: an array of objects, each with
                                   any of the list members plus "body" (text) or
                                   "bodyBase64" for the download; "s3Path"
                                   defaults to patches/<uuid>.zalprog
  POST   /__mode                   {"stateful": true|false}
  POST   /__reset                  empties log, scripts and patches
  POST   /__shutdown               answers, then ends the process

Each log entry: method, path (raw, as sent), version, headers ([name, value]
pairs in the order sent, values as UTF-8), headerBlock (the header lines
exactly as sent, as text) and headerBlockBase64, body (UTF-8 text),
bodyBase64 and bodyLength (the raw body), chunked (whether it came chunked).

A scripted reply answers the next request it matches instead of the route:
  match        {"method": "GET", "path": "/patches"} or {"pathPrefix": "/files/"};
               missing members match anything
  times        how many requests it answers (default 1; 0 means every one)
  delay        seconds to wait before answering
  close        true: close the connection without any reply (after the delay)
  status       HTTP status (default 200)
  contentType  default "application/json"
  headers      extra [name, value] pairs
  body | json | bodyBase64        the body as text, as a JSON value, or raw
  oversized    N: a valid JSON array of exactly N bytes (N >= 4), streamed
  nested       N: N nested arrays ("[" * N + "]" * N); nestedKind "object"
               gives N nested objects {"a":{"a":...1}} instead
  omitContentLength  true: no Content-Length; the end of the body is the
               closing of the connection
  trickle      {"chunk": bytes, "interval": seconds}: the body in pieces
"""

import argparse
import base64
import hashlib
import json
import os
import socket
import sys
import threading
import time
import urllib.parse

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from fake_server import RecordingHandler, Server, header_value, parse_header_block, serve  # noqa: E402

BEARER_TOKEN = "pq-demo-bearer7"
DOWNLOAD_PREFIX = "/files/"
LIST_KEYS = ("programName", "authorName", "tripKeyMD5", "comment", "uuid", "uploadDate", "patchMD5", "s3Path")
UPLOAD_HEADERS = ("file-name", "file-uuid", "program-name", "author-name", "trip-key", "patch-md5")
# curl drops a header line whose value is empty, so an empty comment arrives as no comment.
OPTIONAL_UPLOAD_HEADERS = ("comment",)


class Store:
    """Everything the requests share; one condition guards it all."""

    def __init__(self, stateful):
        self.condition = threading.Condition()
        self.stateful = stateful
        self.log = []
        self.scripts = []
        self.patches = []  # dicts: list members as given, plus "_body" (bytes)

    def record(self, entry):
        with self.condition:
            self.log.append(entry)
            self.condition.notify_all()

    def take_script(self, method, path):
        with self.condition:
            for index, script in enumerate(self.scripts):
                match = script.get("match") or {}
                if "method" in match and match["method"] != method:
                    continue
                if "path" in match and match["path"] != path:
                    continue
                if "pathPrefix" in match and not path.startswith(match["pathPrefix"]):
                    continue
                times = int(script.get("times", 1))
                if times > 0:
                    if times == 1:
                        del self.scripts[index]
                    else:
                        script["times"] = times - 1
                return script
        return None


def md5_hex(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def public_record(patch):
    return {key: value for key, value in patch.items() if not key.startswith("_")}


def patch_from_seed(seed):
    patch = {key: value for key, value in seed.items() if key not in ("body", "bodyBase64")}
    if "bodyBase64" in seed:
        patch["_body"] = base64.b64decode(seed["bodyBase64"])
    else:
        patch["_body"] = str(seed.get("body", "")).encode("utf-8")
    if "s3Path" not in patch and isinstance(patch.get("uuid"), str):
        patch["s3Path"] = "patches/" + patch["uuid"] + ".zalprog"
    return patch


class Handler(RecordingHandler):
    server_version = "FakeCommunity/1"

    def handle_any(self):
        try:
            body, chunked = self.read_body()
            raw_path = self.path
            route = urllib.parse.urlsplit(raw_path).path
            if route.startswith("/__"):
                self.control(route, raw_path, body)
                return

            headers = parse_header_block(self.header_block)
            self.store.record({
                "method": self.command,
                "path": raw_path,
                "version": self.request_version,
                "headers": headers,
                "headerBlock": self.header_block.decode("utf-8", "replace"),
                "headerBlockBase64": base64.b64encode(self.header_block).decode("ascii"),
                "body": body.decode("utf-8", "replace"),
                "bodyBase64": base64.b64encode(body).decode("ascii"),
                "bodyLength": len(body),
                "chunked": chunked,
            })

            script = self.store.take_script(self.command, raw_path)
            if script is not None:
                self.scripted(script)
            else:
                self.route(route, headers, body)
        except (BrokenPipeError, ConnectionResetError, socket.timeout):
            self.close_connection = True

    # ---- replies -------------------------------------------------------

    def reply(self, status, body=b"", content_type="application/json", extra_headers=(),
              omit_length=False, chunks=None, trickle=None):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        for name, value in extra_headers:
            self.send_header(name, value)
        if chunks is None:
            chunks = [body]
            total = len(body)
        else:
            chunks, total = chunks
        if omit_length:
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(total))
        self.end_headers()
        self.wfile.flush()

        piece = int(trickle.get("chunk", 1)) if trickle else 0
        interval = float(trickle.get("interval", 0.1)) if trickle else 0.0
        for chunk in chunks:
            if not trickle:
                self.wfile.write(chunk)
                continue
            for start in range(0, len(chunk), max(piece, 1)):
                self.wfile.write(chunk[start:start + max(piece, 1)])
                self.wfile.flush()
                time.sleep(interval)
        self.wfile.flush()

    def reply_json(self, status, value):
        self.reply(status, json.dumps(value, ensure_ascii=False))

    def scripted(self, script):
        delay = float(script.get("delay", 0))
        if delay > 0:
            time.sleep(delay)
        if script.get("close"):
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return

        chunks = None
        body = b""
        if "oversized" in script:
            chunks = oversized_chunks(int(script["oversized"]))
        elif "nested" in script:
            chunks = nested_chunks(int(script["nested"]), script.get("nestedKind", "array"))
        elif "bodyBase64" in script:
            body = base64.b64decode(script["bodyBase64"])
        elif "json" in script:
            body = json.dumps(script["json"], ensure_ascii=False)
        else:
            body = script.get("body", "")

        self.reply(int(script.get("status", 200)), body,
                   content_type=script.get("contentType", "application/json"),
                   extra_headers=[tuple(pair) for pair in script.get("headers", [])],
                   omit_length=bool(script.get("omitContentLength", False)),
                   chunks=chunks, trickle=script.get("trickle"))

    # ---- service routes ------------------------------------------------

    def route(self, route, headers, body):
        if self.command == "GET" and route == "/patches":
            self.list_patches(headers)
        elif self.command == "POST" and route == "/upload":
            self.upload(headers, body)
        elif self.command == "DELETE" and route.startswith("/delete/"):
            self.delete(urllib.parse.unquote(route[len("/delete/"):]), body)
        elif self.command == "GET" and route.startswith(DOWNLOAD_PREFIX):
            self.download(urllib.parse.unquote(route[len(DOWNLOAD_PREFIX):]))
        else:
            self.reply_json(404, {"error": "Not Found", "reason": "No route " + self.command + " " + route})

    def list_patches(self, headers):
        if header_value(headers, "authorization") != "Bearer " + BEARER_TOKEN:
            self.reply_json(401, {"error": "Unauthorized", "reason": "Missing or wrong bearer token"})
            return
        with self.store.condition:
            records = [public_record(patch) for patch in self.store.patches]
        self.reply_json(200, records)

    def upload(self, headers, body):
        values = {}
        for name in UPLOAD_HEADERS:
            value = header_value(headers, name)
            if value is None:
                self.reply_json(400, {"error": "Missing header: " + name})
                return
            values[name] = value
        for name in OPTIONAL_UPLOAD_HEADERS:
            values[name] = header_value(headers, name) or ""
        if not body:
            self.reply_json(400, {"error": "Empty body"})
            return

        uuid = values["file-uuid"]
        patch = {
            "programName": urllib.parse.unquote(values["program-name"]),
            "authorName": urllib.parse.unquote(values["author-name"]),
            "tripKeyMD5": md5_hex(values["trip-key"]),
            "comment": urllib.parse.unquote(values["comment"]),
            "uuid": uuid,
            "uploadDate": time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime()),
            "patchMD5": values["patch-md5"],
            "s3Path": "patches/" + values["file-name"],
            "_body": body,
        }
        with self.store.condition:
            if self.store.stateful:
                for existing in self.store.patches:
                    if existing.get("patchMD5") == patch["patchMD5"]:
                        self.reply_json(409, {
                            "error": "This patch has already been uploaded.",
                            "details": {
                                "existingProgramName": existing.get("programName", ""),
                                "existingAuthorName": existing.get("authorName", ""),
                            },
                        })
                        return
                self.store.patches.append(patch)
        self.reply_json(200, {"message": "Upload successful", "uuid": uuid, "s3Path": patch["s3Path"]})

    def delete(self, uuid, body):
        try:
            request = json.loads(body.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            request = None
        if not isinstance(request, dict) or not isinstance(request.get("tripKey"), str):
            self.reply_json(400, {"error": "Bad Request", "reason": "The body must be a JSON object with a tripKey string"})
            return
        with self.store.condition:
            if not self.store.stateful:
                self.reply_json(200, {"message": "Patch deleted", "uuid": uuid})
                return
            matches = [p for p in self.store.patches if p.get("uuid") == uuid]
            if not matches:
                self.reply_json(404, {"error": "Not Found", "reason": "No patch with uuid " + uuid})
                return
            if any(p.get("tripKeyMD5") != md5_hex(request["tripKey"]) for p in matches):
                self.reply_json(403, {"error": "Forbidden", "reason": "The trip key does not match the uploader's"})
                return
            self.store.patches = [p for p in self.store.patches if p.get("uuid") != uuid]
        self.reply_json(200, {"message": "Patch deleted", "uuid": uuid})

    def download(self, s3_path):
        with self.store.condition:
            found = next((p for p in self.store.patches if p.get("s3Path") == s3_path), None)
        if found is None:
            self.reply(404, "<html><body><h1>404 Not Found</h1><p>No such file.</p></body></html>",
                       content_type="text/html")
            return
        self.reply(200, found.get("_body", b""), content_type="application/xml")

    # ---- control routes ------------------------------------------------

    def control(self, route, raw_path, body):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(raw_path).query)
        store = self.store
        try:
            payload = json.loads(body.decode("utf-8")) if body else None
        except (UnicodeDecodeError, ValueError):
            self.reply_json(400, {"error": "control body is not JSON"})
            return

        if route == "/__log" and self.command == "GET":
            wanted = int(query.get("min", ["0"])[0])
            deadline = time.monotonic() + float(query.get("timeout", ["10"])[0])
            with store.condition:
                while len(store.log) < wanted and time.monotonic() < deadline:
                    store.condition.wait(deadline - time.monotonic())
                entries = list(store.log)
            self.reply_json(200, entries)
        elif route == "/__log" and self.command == "DELETE":
            with store.condition:
                store.log.clear()
            self.reply_json(200, {"ok": True})
        elif route == "/__script" and self.command == "POST":
            scripts = payload if isinstance(payload, list) else [payload]
            if not all(isinstance(s, dict) for s in scripts):
                self.reply_json(400, {"error": "a script is a JSON object"})
                return
            with store.condition:
                store.scripts.extend(scripts)
            self.reply_json(200, {"queued": len(scripts)})
        elif route == "/__script" and self.command == "DELETE":
            with store.condition:
                store.scripts.clear()
            self.reply_json(200, {"ok": True})
        elif route == "/__patches" and self.command == "GET":
            with store.condition:
                records = [dict(public_record(p), bodyBase64=base64.b64encode(p.get("_body", b"")).decode("ascii"))
                           for p in store.patches]
            self.reply_json(200, records)
        elif route == "/__patches" and self.command == "POST":
            if not isinstance(payload, list) or not all(isinstance(s, dict) for s in payload):
                self.reply_json(400, {"error": "patches are a JSON array of objects"})
                return
            with store.condition:
                store.patches = [patch_from_seed(seed) for seed in payload]
            self.reply_json(200, {"patches": len(payload)})
        elif route == "/__mode" and self.command == "POST":
            with store.condition:
                store.stateful = bool((payload or {}).get("stateful", store.stateful))
                stateful = store.stateful
            self.reply_json(200, {"stateful": stateful})
        elif route == "/__reset" and self.command == "POST":
            with store.condition:
                store.log.clear()
                store.scripts.clear()
                store.patches = []
            self.reply_json(200, {"ok": True})
        elif route == "/__shutdown" and self.command == "POST":
            self.reply_json(200, {"ok": True})
            self.close_connection = True
            self.server.stop_soon()
        else:
            self.reply_json(404, {"error": "no control route " + self.command + " " + route})


def oversized_chunks(size):
    size = max(size, 4)
    piece = 64 * 1024

    def generate():
        yield b'["'
        left = size - 4
        while left > 0:
            count = min(left, piece)
            yield b"a" * count
            left -= count
        yield b'"]'

    return generate(), size


def nested_chunks(depth, kind):
    depth = max(depth, 1)
    if kind == "object":
        opening, middle, closing = b'{"a":', b"1", b"}"
    else:
        opening, middle, closing = b"[", b"", b"]"
    piece = 64 * 1024

    def repeat(unit):
        left = depth
        per_chunk = max(piece // len(unit), 1)
        while left > 0:
            count = min(left, per_chunk)
            yield unit * count
            left -= count

    def generate():
        yield from repeat(opening)
        if middle:
            yield middle
        yield from repeat(closing)

    return generate(), depth * (len(opening) + len(closing)) + len(middle)


def main(argv=None):
    original_ppid = os.getppid()
    parser = argparse.ArgumentParser(description="Fake community patch service for tests (127.0.0.1 only).")
    parser.add_argument("--port", type=int, default=0, help="port to listen on (default: a free one)")
    parser.add_argument("--port-file", help="also write the port to this file")
    parser.add_argument("--stateful", action="store_true", help="uploads and deletions change the list")
    parser.add_argument("--max-seconds", type=float, default=600.0, help="end after this long in any case")
    parser.add_argument("--parent-pid", type=int, default=0, help="also end when this process ends")
    args = parser.parse_args(argv)

    server = Server(("127.0.0.1", args.port), Handler, Store(args.stateful))
    port = server.server_address[1]

    if args.port_file:
        temporary = args.port_file + ".tmp"
        with open(temporary, "w") as handle:
            handle.write("%d\n" % port)
        os.replace(temporary, args.port_file)
    sys.stdout.write("%d\n" % port)
    sys.stdout.flush()

    serve(server, args.max_seconds, args.parent_pid, original_ppid)


if __name__ == "__main__":
    main()
