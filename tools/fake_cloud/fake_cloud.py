#!/usr/bin/env python3
"""A stand-in for Google's and Microsoft's sign-in and storage services, for tests.
Standard library only.

Serves HTTP/1.1 on 127.0.0.1 (a free port unless --port is given) and prints the
port on the first line of its standard output. It ends by itself when the
process that started it goes away, or after --max-seconds at the latest.
Both services share the one port; point every base address at it.

Google routes:
  POST   /device/code                       device code (form: client_id, scope)
  POST   /token                             device poll and refresh (form)
  GET    /drive/v3/files?q=..&fields=..&pageSize=..&pageToken=..
                                            listing; q shapes: "'P' in parents and
                                            trashed=false" plus any of: name = 'N',
                                            mimeType = 'M', mimeType != 'M',
                                            trashed = false; literals escape \\ and \\'
  GET    /drive/v3/files/<id>?alt=media     content (without alt: metadata)
  DELETE /drive/v3/files/<id>               204, empty body
  POST   /drive/v3/files                    JSON metadata: creates a folder or file
  POST   /upload/drive/v3/files?uploadType=multipart   metadata and content
  PATCH  /upload/drive/v3/files/<id>?uploadType=media  replaces the content
  A page of a listing holds pageSize entries (default the service's page size,
  see /__settings); "nextPageToken" is sent only when fields asks for it, and
  with endlessPages set every page has a next one (page tokens never repeat).

Microsoft routes:
  POST   /consumers/oauth2/v2.0/devicecode  device code (form: client_id, scope)
  POST   /consumers/oauth2/v2.0/token       device poll and refresh (form)
  GET    /v1.0/me/drive/items/<id>/children[?$filter=name eq 'N']  ('' escapes ')
  POST   /v1.0/me/drive/items/<id>/children JSON name, folder, conflict behaviour
  PUT    /v1.0/me/drive/items/<id>:/<name>:/content   creates or replaces a file
  GET    /v1.0/me/drive/root:/<path>        metadata with "@microsoft.graph.downloadUrl"
  GET    /download/<id>?token=..            the content (no Authorization needed)

Every storage route needs "Authorization: Bearer <token>" with a token the
service issued or was given (/__tokens); else 401.

Control routes (never logged):
  GET    /__log[?min=N&timeout=S]  the request log, after waiting for N entries
  DELETE /__log                    empties the log
  POST   /__script                 queues scripted replies (an object or an array)
  DELETE /__script                 drops them
  POST   /__reset                  log, scripts, trees, tokens, settings, device flows
  POST   /__tree                   {"service": "google"|"microsoft", "items": [...]}
                                   replaces that tree; an item: name, parent (an id,
                                   default "root"), folder (bool), id (optional),
                                   content | contentBase64, mimeType, modifiedTime.
                                   Answers {"ids": [...]} in item order.
  GET    /__tree?service=..        the tree (contentBase64 per item)
  POST   /__tokens                 {"access": [...], "refresh": [...]} become valid
  GET    /__tokens                 the valid tokens
  POST   /__settings               {"pageSize": N, "endlessPages": bool}
  POST   /__device                 the next device flows of a service: {"service",
                                   "pending": N polls answered authorization_pending,
                                   "slowDown": N polls answered slow_down first,
                                   "error": code answered after the pending ones,
                                   "interval": N, "expiresIn": N, "omitInterval": bool,
                                   "refreshToken": bool (default true)}
  POST   /__shutdown               answers, then ends the process

Each log entry: method, path (raw, as sent), route (path without query, decoded),
query ([key, value] pairs, decoded), headers ([name, value] in the order sent),
headerBlock (the header lines exactly as sent), body (UTF-8 text), bodyBase64,
bodyLength, chunked, form ([key, value] pairs of a form body, decoded).

A scripted reply answers the next request it matches instead of the route:
  match   {"method": .., "path": raw path, "route": .., "routePrefix": ..}
  times   how many requests it answers (default 1; 0 means every one)
  delay   seconds to wait first;  close  true: drop the connection, no reply
  status, contentType (default application/json), headers ([name, value] pairs),
  body | json | bodyBase64
  trickle {"chunk": N, "interval": seconds, "seconds": S}: instead of a body,
          after the headers (Content-Length 100000000) N blanks every interval
          for S seconds (default 120) or until the client goes away
"""

import argparse
import base64
import itertools
import json
import os
import re
import socket
import sys
import threading
import time
import urllib.parse

sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from fake_server import RecordingHandler, Server, header_value, parse_header_block, serve  # noqa: E402

FOLDER_MIME = "application/vnd.google-apps.folder"
DEVICE_GRANT = "urn:ietf:params:oauth:grant-type:device_code"
DEFAULT_PAGE_SIZE = 100


def now_iso():
    return time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime())


class Tree:
    """One service's items by id; "root" always exists."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.counter = itertools.count(1)
        self.items = {}
        self.items["root"] = {"id": "root", "name": "", "parent": None, "folder": True,
                              "mimeType": FOLDER_MIME, "modifiedTime": now_iso(), "content": b""}

    def new_id(self):
        return "%s%d" % (self.prefix, next(self.counter))

    def add(self, name, parent, folder, content=b"", mime_type=None, item_id=None, modified=None):
        item_id = item_id or self.new_id()
        self.items[item_id] = {
            "id": item_id, "name": name, "parent": parent, "folder": folder,
            "mimeType": mime_type or (FOLDER_MIME if folder else "application/octet-stream"),
            "modifiedTime": modified or now_iso(), "content": content,
        }
        return self.items[item_id]

    def children(self, parent):
        return [item for item in self.items.values() if item["parent"] == parent]

    def remove(self, item_id):
        for child in self.children(item_id):
            self.remove(child["id"])
        self.items.pop(item_id, None)

    def public(self):
        return [dict({k: v for k, v in item.items() if k != "content"},
                     contentBase64=base64.b64encode(item["content"]).decode("ascii"))
                for item in self.items.values()]


class Store:
    """Everything the requests share; one condition guards it all."""

    def __init__(self):
        self.condition = threading.Condition()
        self.reset()

    def reset(self):
        self.log = []
        self.scripts = []
        self.trees = {"google": Tree("g"), "microsoft": Tree("m")}
        self.access_tokens = set()
        self.refresh_tokens = set()
        self.page_size = DEFAULT_PAGE_SIZE
        self.endless_pages = False
        self.device_settings = {"google": {}, "microsoft": {}}
        self.device_flows = {}
        self.counter = itertools.count(1)

    def record(self, entry):
        with self.condition:
            self.log.append(entry)
            self.condition.notify_all()

    def take_script(self, method, path, route):
        with self.condition:
            for index, script in enumerate(self.scripts):
                match = script.get("match") or {}
                if "method" in match and match["method"] != method:
                    continue
                if "path" in match and match["path"] != path:
                    continue
                if "route" in match and match["route"] != route:
                    continue
                if "routePrefix" in match and not route.startswith(match["routePrefix"]):
                    continue
                times = int(script.get("times", 1))
                if times > 0:
                    if times == 1:
                        del self.scripts[index]
                    else:
                        script["times"] = times - 1
                return script
        return None

    def issue(self, kind):
        return "%s-%d" % (kind, next(self.counter))


# ---- Drive query language ------------------------------------------------

class QueryError(Exception):
    pass


def tokenize_query(text):
    tokens = []
    i = 0
    while i < len(text):
        c = text[i]
        if c.isspace():
            i += 1
        elif c == "'":
            i += 1
            value = []
            while True:
                if i >= len(text):
                    raise QueryError("unterminated string")
                c = text[i]
                if c == "\\":
                    if i + 1 >= len(text):
                        raise QueryError("dangling escape")
                    value.append(text[i + 1])
                    i += 2
                elif c == "'":
                    i += 1
                    break
                else:
                    value.append(c)
                    i += 1
            tokens.append(("str", "".join(value)))
        elif text.startswith("!=", i):
            tokens.append(("op", "!="))
            i += 2
        elif c == "=":
            tokens.append(("op", "="))
            i += 1
        elif c.isalpha():
            start = i
            while i < len(text) and (text[i].isalnum() or text[i] == "_"):
                i += 1
            tokens.append(("word", text[start:i]))
        else:
            raise QueryError("unexpected character %r" % c)
    return tokens


def parse_query(text):
    """A list of conditions: ("parent", id), ("name", op, v), ("mimeType", op, v), ("trashed", op, bool)."""
    tokens = tokenize_query(text)
    conditions = []
    i = 0
    while True:
        if i >= len(tokens):
            raise QueryError("missing condition")
        kind, value = tokens[i]
        if kind == "str":
            if tokens[i + 1:i + 3] != [("word", "in"), ("word", "parents")]:
                raise QueryError("expected 'in parents'")
            conditions.append(("parent", value))
            i += 3
        elif kind == "word" and value in ("name", "mimeType", "trashed"):
            if i + 2 >= len(tokens) or tokens[i + 1][0] != "op":
                raise QueryError("expected an operator")
            op = tokens[i + 1][1]
            operand_kind, operand = tokens[i + 2]
            if value == "trashed":
                if operand_kind != "word" or operand not in ("true", "false"):
                    raise QueryError("trashed takes true or false")
                operand = operand == "true"
            elif operand_kind != "str":
                raise QueryError("expected a string")
            conditions.append((value, op, operand))
            i += 3
        else:
            raise QueryError("unknown term %r" % value)
        if i == len(tokens):
            return conditions
        if tokens[i] != ("word", "and"):
            raise QueryError("expected 'and'")
        i += 1


def matches(item, conditions):
    for condition in conditions:
        if condition[0] == "parent":
            if item["parent"] != condition[1]:
                return False
            continue
        field, op, operand = condition
        actual = False if field == "trashed" else item[field]
        if (actual == operand) != (op == "="):
            return False
    return True


def split_fields(text):
    """'files(id,name),nextPageToken' -> {"files": ["id", "name"], "nextPageToken": None}."""
    result = {}
    depth = 0
    current = ""
    for c in text + ",":
        if c == "," and depth == 0:
            current = current.strip()
            if current:
                if "(" in current and current.endswith(")"):
                    name, inner = current[:-1].split("(", 1)
                    result[name.strip()] = [f.strip() for f in inner.split(",") if f.strip()]
                else:
                    result[current] = None
            current = ""
            continue
        depth += c == "("
        depth -= c == ")"
        current += c
    return result


def drive_record(item):
    record = {"kind": "drive#file", "id": item["id"], "name": item["name"], "mimeType": item["mimeType"],
              "modifiedTime": item["modifiedTime"]}
    if not item["folder"]:
        record["size"] = str(len(item["content"]))
    if item["parent"]:
        record["parents"] = [item["parent"]]
    return record


def graph_record(item, base_url=None):
    record = {"id": item["id"], "name": item["name"], "lastModifiedDateTime": item["modifiedTime"],
              "size": len(item["content"]),
              "parentReference": {"id": item["parent"]} if item["parent"] else {}}
    if item["folder"]:
        record["folder"] = {"childCount": 0}
    else:
        record["file"] = {"mimeType": item["mimeType"]}
        if base_url:
            record["@microsoft.graph.downloadUrl"] = "%s/download/%s?token=dl%s" % (
                base_url, urllib.parse.quote(item["id"], safe=""), item["id"])
    return record


class Handler(RecordingHandler):
    server_version = "FakeCloud/1"

    def handle_any(self):
        try:
            body, chunked = self.read_body()
            raw_path = self.path
            split = urllib.parse.urlsplit(raw_path)
            route = urllib.parse.unquote(split.path)
            if split.path.startswith("/__"):
                self.control(split.path, raw_path, body)
                return

            headers = parse_header_block(self.header_block)
            query = urllib.parse.parse_qsl(split.query, keep_blank_values=True)
            form = []
            if (header_value(headers, "content-type") or "").lower().startswith("application/x-www-form-urlencoded"):
                form = urllib.parse.parse_qsl(body.decode("utf-8", "replace"), keep_blank_values=True)
            self.store.record({
                "method": self.command, "path": raw_path, "route": route, "version": self.request_version,
                "query": [list(pair) for pair in query], "headers": headers,
                "headerBlock": self.header_block.decode("utf-8", "replace"),
                "body": body.decode("utf-8", "replace"),
                "bodyBase64": base64.b64encode(body).decode("ascii"),
                "bodyLength": len(body), "chunked": chunked,
                "form": [list(pair) for pair in form],
            })

            script = self.store.take_script(self.command, raw_path, route)
            if script is not None:
                self.scripted(script)
            else:
                self.route(split.path, dict(query), headers, body, dict(form))
        except (BrokenPipeError, ConnectionResetError, socket.timeout):
            self.close_connection = True

    # ---- replies -------------------------------------------------------

    def reply(self, status, body=b"", content_type="application/json", extra_headers=()):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        if status != 204:
            self.send_header("Content-Type", content_type)
        for name, value in extra_headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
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
        if "trickle" in script:
            return self.trickled(script)
        if "bodyBase64" in script:
            body = base64.b64decode(script["bodyBase64"])
        elif "json" in script:
            body = json.dumps(script["json"], ensure_ascii=False)
        else:
            body = script.get("body", "")
        self.reply(int(script.get("status", 200)), body, content_type=script.get("contentType", "application/json"),
                   extra_headers=[tuple(pair) for pair in script.get("headers", [])])

    def trickled(self, script):
        trickle = script["trickle"]
        self.send_response(int(script.get("status", 200)))
        self.send_header("Content-Type", script.get("contentType", "application/json"))
        for name, value in script.get("headers", []):
            self.send_header(name, value)
        self.send_header("Content-Length", "100000000")
        self.end_headers()
        self.wfile.flush()
        piece = b" " * max(1, int(trickle.get("chunk", 1)))
        interval = float(trickle.get("interval", 0.1))
        end = time.monotonic() + float(trickle.get("seconds", 120))
        while time.monotonic() < end:
            self.wfile.write(piece)
            self.wfile.flush()
            time.sleep(interval)
        self.close_connection = True

    def base_url(self):
        return "http://127.0.0.1:%d" % self.server.server_address[1]

    # ---- service routes ------------------------------------------------

    def route(self, raw_route, query, headers, body, form):
        method = self.command
        route = urllib.parse.unquote(raw_route)
        if method == "POST" and route == "/device/code":
            return self.device_code("google", form)
        if method == "POST" and route == "/token":
            return self.token("google", form)
        if method == "POST" and route == "/consumers/oauth2/v2.0/devicecode":
            return self.device_code("microsoft", form)
        if method == "POST" and route == "/consumers/oauth2/v2.0/token":
            return self.token("microsoft", form)
        if method == "GET" and raw_route.startswith("/download/"):
            return self.graph_download(urllib.parse.unquote(raw_route[len("/download/"):]), query)
        if raw_route.startswith("/drive/v3/files") or raw_route.startswith("/upload/drive/v3/files"):
            if not self.authorised(headers):
                return self.reply_json(401, {"error": {"code": 401, "status": "UNAUTHENTICATED",
                                                       "message": "Request had invalid authentication credentials."}})
            return self.drive(method, raw_route, query, headers, body)
        if raw_route.startswith("/v1.0/"):
            if not self.authorised(headers):
                return self.reply_json(401, {"error": {"code": "InvalidAuthenticationToken",
                                                       "message": "Access token is empty or invalid."}})
            return self.graph(method, raw_route, query, headers, body)
        self.reply_json(404, {"error": "no route " + method + " " + route})

    def authorised(self, headers):
        value = header_value(headers, "authorization") or ""
        if not value.startswith("Bearer "):
            return False
        with self.store.condition:
            return value[len("Bearer "):] in self.store.access_tokens

    # ---- sign-in -------------------------------------------------------

    def device_code(self, service, form):
        if not form.get("client_id") or not form.get("scope"):
            return self.reply_json(400, {"error": "invalid_request", "error_description": "client_id and scope needed"})
        with self.store.condition:
            settings = dict(self.store.device_settings[service])
            device_code = self.store.issue("device")
            user_code = "CODE-%s" % device_code.split("-")[1]
            self.store.device_flows[device_code] = {
                "service": service, "pending": int(settings.get("pending", 0)),
                "slowDown": int(settings.get("slowDown", 0)), "error": settings.get("error"),
                "refreshToken": settings.get("refreshToken", True)}
        reply = {"device_code": device_code, "user_code": user_code,
                 "expires_in": int(settings.get("expiresIn", 1800))}
        if not settings.get("omitInterval"):
            reply["interval"] = int(settings.get("interval", 5))
        if service == "google":
            reply["verification_url"] = "https://www.google.com/device"
        else:
            reply["verification_uri"] = "https://microsoft.com/devicelogin"
            reply["message"] = "To sign in, enter the code %s." % user_code
        self.reply_json(200, reply)

    def token(self, service, form):
        grant = form.get("grant_type", "")
        pending_status = 428 if service == "google" else 400
        if not form.get("client_id"):
            return self.reply_json(400, {"error": "invalid_client", "error_description": "client_id missing"})
        if grant == "refresh_token":
            with self.store.condition:
                known = form.get("refresh_token") in self.store.refresh_tokens
                if known:
                    access = self.store.issue("access")
                    self.store.access_tokens.add(access)
                    reply = {"access_token": access, "expires_in": 3599, "token_type": "Bearer"}
                    if service == "microsoft":
                        fresh = self.store.issue("refresh")
                        self.store.refresh_tokens.add(fresh)
                        reply["refresh_token"] = fresh
            if not known:
                return self.reply_json(400, {"error": "invalid_grant",
                                             "error_description": "Token has been expired or revoked."})
            return self.reply_json(200, reply)
        if grant == DEVICE_GRANT:
            with self.store.condition:
                flow = self.store.device_flows.get(form.get("device_code"))
                if flow is None or flow["service"] != service:
                    outcome = ("error", "invalid_grant")
                elif flow["slowDown"] > 0:
                    flow["slowDown"] -= 1
                    outcome = ("error", "slow_down")
                elif flow["pending"] > 0:
                    flow["pending"] -= 1
                    outcome = ("error", "authorization_pending")
                elif flow["error"]:
                    outcome = ("error", flow["error"])
                else:
                    access = self.store.issue("access")
                    self.store.access_tokens.add(access)
                    reply = {"access_token": access, "expires_in": 3599, "token_type": "Bearer"}
                    if flow["refreshToken"]:
                        refresh = self.store.issue("refresh")
                        self.store.refresh_tokens.add(refresh)
                        reply["refresh_token"] = refresh
                    del self.store.device_flows[form.get("device_code")]
                    outcome = ("ok", reply)
            if outcome[0] == "ok":
                return self.reply_json(200, outcome[1])
            status = pending_status if outcome[1] in ("authorization_pending", "slow_down") else 400
            return self.reply_json(status, {"error": outcome[1], "error_description": "Device flow: " + outcome[1]})
        self.reply_json(400, {"error": "unsupported_grant_type", "error_description": grant})

    # ---- Drive ---------------------------------------------------------

    def drive(self, method, raw_route, query, headers, body):
        tree = self.store.trees["google"]
        not_found = {"error": {"code": 404, "message": "File not found.", "status": "NOT_FOUND"}}
        if raw_route == "/drive/v3/files" and method == "GET":
            return self.drive_list(tree, query)
        if raw_route == "/drive/v3/files" and method == "POST":
            try:
                meta = json.loads(body.decode("utf-8"))
            except (UnicodeDecodeError, ValueError):
                return self.reply_json(400, {"error": {"code": 400, "message": "Invalid JSON"}})
            return self.drive_create(tree, meta, b"")
        if raw_route == "/upload/drive/v3/files" and method == "POST" and query.get("uploadType") == "multipart":
            parsed = self.parse_multipart(headers, body)
            if parsed is None:
                return self.reply_json(400, {"error": {"code": 400, "message": "Malformed multipart body"}})
            return self.drive_create(tree, parsed[0], parsed[1])
        if raw_route.startswith("/upload/drive/v3/files/") and method == "PATCH" and query.get("uploadType") == "media":
            item_id = urllib.parse.unquote(raw_route[len("/upload/drive/v3/files/"):])
            with self.store.condition:
                item = tree.items.get(item_id)
                if item is None or item["folder"]:
                    return self.reply_json(404, not_found)
                item["content"] = body
                item["modifiedTime"] = now_iso()
                record = drive_record(item)
            return self.reply_json(200, record)
        if raw_route.startswith("/drive/v3/files/"):
            item_id = urllib.parse.unquote(raw_route[len("/drive/v3/files/"):])
            with self.store.condition:
                item = tree.items.get(item_id)
                if item is None:
                    return self.reply_json(404, not_found)
                if method == "DELETE":
                    if item_id == "root":
                        return self.reply_json(403, {"error": {"code": 403, "message": "The root cannot be deleted."}})
                    tree.remove(item_id)
                    return self.reply(204)
                if method == "GET" and query.get("alt") == "media":
                    if item["folder"]:
                        return self.reply_json(403, {"error": {"code": 403, "message": "Only files with binary content can be downloaded."}})
                    return self.reply(200, item["content"], content_type="application/octet-stream")
                if method == "GET":
                    return self.reply_json(200, drive_record(item))
        self.reply_json(404, {"error": {"code": 404, "message": "No route " + method + " " + raw_route}})

    def drive_list(self, tree, query):
        try:
            conditions = parse_query(query.get("q", "trashed = false"))
        except QueryError as error:
            return self.reply_json(400, {"error": {"code": 400, "message": "Invalid Value",
                                                   "errors": [{"location": "q", "reason": "invalid", "message": str(error)}]}})
        fields = split_fields(query["fields"]) if "fields" in query else {"nextPageToken": None, "files": None}
        with self.store.condition:
            for condition in conditions:
                if condition[0] == "parent" and condition[1] not in tree.items:
                    return self.reply_json(404, {"error": {"code": 404, "message": "File not found: %s." % condition[1]}})
            size = int(query.get("pageSize") or self.store.page_size)
            found = [drive_record(item) for item in tree.items.values() if item["id"] != "root" and matches(item, conditions)]
        start = 0
        token = query.get("pageToken")
        if token:
            if not token.startswith("page") or not token[4:].isdigit():
                return self.reply_json(400, {"error": {"code": 400, "message": "Invalid page token"}})
            start = int(token[4:])
        page = found[start:start + size]
        reply = {}
        if "files" in fields:
            wanted = fields["files"]
            reply["files"] = [{k: v for k, v in r.items() if wanted is None or k in wanted} for r in page]
        if "nextPageToken" in fields and (start + size < len(found) or self.store.endless_pages):
            reply["nextPageToken"] = "page%d" % (start + size)
        self.reply_json(200, reply)

    def drive_create(self, tree, meta, content):
        if not isinstance(meta, dict) or not isinstance(meta.get("name"), str):
            return self.reply_json(400, {"error": {"code": 400, "message": "A name is needed"}})
        parents = meta.get("parents") or ["root"]
        with self.store.condition:
            parent = tree.items.get(parents[0])
            if parent is None or not parent["folder"]:
                return self.reply_json(404, {"error": {"code": 404, "message": "File not found: %s." % parents[0]}})
            folder = meta.get("mimeType") == FOLDER_MIME
            item = tree.add(meta["name"], parents[0], folder, content, meta.get("mimeType"))
            record = {"kind": "drive#file", "id": item["id"], "name": item["name"], "mimeType": item["mimeType"]}
        self.reply_json(200, record)

    def parse_multipart(self, headers, body):
        content_type = header_value(headers, "content-type") or ""
        found = re.match(r"multipart/related;\s*boundary=(\S+)$", content_type)
        if not found:
            return None
        boundary = found.group(1).encode("latin-1")
        if not body.startswith(b"--" + boundary + b"\r\n") or not body.endswith(b"\r\n--" + boundary + b"--\r\n"):
            return None
        inner = body[len(boundary) + 4:-(len(boundary) + 8)]
        parts = inner.split(b"\r\n--" + boundary + b"\r\n")
        if len(parts) != 2:
            return None
        decoded = []
        for part in parts:
            head, separator, data = part.partition(b"\r\n\r\n")
            if not separator:
                return None
            decoded.append(data)
        try:
            meta = json.loads(decoded[0].decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            return None
        return meta, decoded[1]

    # ---- Graph ---------------------------------------------------------

    def graph(self, method, raw_route, query, headers, body):
        tree = self.store.trees["microsoft"]
        not_found = {"error": {"code": "itemNotFound", "message": "The resource could not be found."}}
        items_prefix = "/v1.0/me/drive/items/"
        root_prefix = "/v1.0/me/drive/root:/"
        if raw_route.startswith(items_prefix) and raw_route.endswith("/children"):
            item_id = urllib.parse.unquote(raw_route[len(items_prefix):-len("/children")])
            with self.store.condition:
                parent = tree.items.get(item_id)
                if parent is None or not parent["folder"]:
                    return self.reply_json(404, not_found)
                if method == "GET":
                    children = tree.children(item_id)
                    if "$filter" in query:
                        found = re.fullmatch(r"name eq '((?:[^']|'')*)'", query["$filter"])
                        if not found:
                            return self.reply_json(400, {"error": {"code": "invalidRequest", "message": "Invalid filter clause"}})
                        name = found.group(1).replace("''", "'")
                        children = [c for c in children if c["name"] == name]
                    return self.reply_json(200, {"value": [graph_record(c) for c in children]})
                if method == "POST":
                    try:
                        meta = json.loads(body.decode("utf-8"))
                    except (UnicodeDecodeError, ValueError):
                        return self.reply_json(400, {"error": {"code": "invalidRequest", "message": "Invalid JSON"}})
                    if not isinstance(meta, dict) or not meta.get("name") or "folder" not in meta:
                        return self.reply_json(400, {"error": {"code": "invalidRequest", "message": "name and folder needed"}})
                    if any(c["name"].lower() == meta["name"].lower() for c in tree.children(item_id)):
                        return self.reply_json(409, {"error": {"code": "nameAlreadyExists",
                                                               "message": "An item with the same name already exists."}})
                    item = tree.add(meta["name"], item_id, True)
                    return self.reply_json(201, graph_record(item))
        if raw_route.startswith(items_prefix) and raw_route.endswith(":/content") and method == "PUT":
            inner = raw_route[len(items_prefix):-len(":/content")]
            if ":/" not in inner:
                return self.reply_json(400, {"error": {"code": "invalidRequest", "message": "Malformed content address"}})
            folder_id, encoded_name = inner.split(":/", 1)
            name = urllib.parse.unquote(encoded_name)
            with self.store.condition:
                folder = tree.items.get(urllib.parse.unquote(folder_id))
                if folder is None or not folder["folder"]:
                    return self.reply_json(404, not_found)
                if not name or "/" in name:
                    return self.reply_json(400, {"error": {"code": "invalidRequest", "message": "Invalid file name"}})
                existing = [c for c in tree.children(folder["id"]) if c["name"].lower() == name.lower()]
                if existing and existing[0]["folder"]:
                    return self.reply_json(409, {"error": {"code": "nameAlreadyExists", "message": "A folder has that name."}})
                if existing:
                    existing[0]["content"] = body
                    existing[0]["modifiedTime"] = now_iso()
                    return self.reply_json(200, graph_record(existing[0]))
                item = tree.add(name, folder["id"], False, body)
                return self.reply_json(201, graph_record(item))
        if raw_route.startswith(root_prefix) and method == "GET":
            path = urllib.parse.unquote(raw_route[len(root_prefix):])
            if path.endswith(":"):
                path = path[:-1]
            with self.store.condition:
                item = tree.items["root"]
                for part in [p for p in path.split("/") if p]:
                    children = [c for c in tree.children(item["id"]) if c["name"].lower() == part.lower()]
                    if not children:
                        return self.reply_json(404, not_found)
                    item = children[0]
                return self.reply_json(200, graph_record(item, self.base_url()))
        self.reply_json(404, {"error": {"code": "invalidRequest", "message": "No route " + method + " " + raw_route}})

    def graph_download(self, item_id, query):
        with self.store.condition:
            item = self.store.trees["microsoft"].items.get(item_id)
            if item is None or item["folder"] or query.get("token") != "dl" + item_id:
                return self.reply(404, "<html><body><h1>404 Not Found</h1></body></html>", content_type="text/html")
            content = item["content"]
        self.reply(200, content, content_type="application/octet-stream")

    # ---- control routes ------------------------------------------------

    def control(self, route, raw_path, body):
        query = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(raw_path).query))
        store = self.store
        try:
            payload = json.loads(body.decode("utf-8")) if body else None
        except (UnicodeDecodeError, ValueError):
            return self.reply_json(400, {"error": "control body is not JSON"})
        method = self.command

        if route == "/__log" and method == "GET":
            wanted = int(query.get("min", "0"))
            deadline = time.monotonic() + float(query.get("timeout", "10"))
            with store.condition:
                while len(store.log) < wanted and time.monotonic() < deadline:
                    store.condition.wait(deadline - time.monotonic())
                entries = list(store.log)
            return self.reply_json(200, entries)
        if route == "/__log" and method == "DELETE":
            with store.condition:
                store.log.clear()
            return self.reply_json(200, {"ok": True})
        if route == "/__script" and method == "POST":
            scripts = payload if isinstance(payload, list) else [payload]
            if not all(isinstance(s, dict) for s in scripts):
                return self.reply_json(400, {"error": "a script is a JSON object"})
            with store.condition:
                store.scripts.extend(scripts)
            return self.reply_json(200, {"queued": len(scripts)})
        if route == "/__script" and method == "DELETE":
            with store.condition:
                store.scripts.clear()
            return self.reply_json(200, {"ok": True})
        if route == "/__reset" and method == "POST":
            with store.condition:
                store.reset()
            return self.reply_json(200, {"ok": True})
        if route == "/__tree" and method == "POST":
            service = (payload or {}).get("service")
            if service not in ("google", "microsoft") or not isinstance(payload.get("items", []), list):
                return self.reply_json(400, {"error": "service google or microsoft, items an array"})
            tree = Tree("g" if service == "google" else "m")
            ids = []
            for seed in payload.get("items", []):
                content = base64.b64decode(seed["contentBase64"]) if "contentBase64" in seed else \
                    str(seed.get("content", "")).encode("utf-8")
                item = tree.add(seed["name"], seed.get("parent", "root"), bool(seed.get("folder")), content,
                                seed.get("mimeType"), seed.get("id"), seed.get("modifiedTime"))
                ids.append(item["id"])
            with store.condition:
                store.trees[service] = tree
            return self.reply_json(200, {"ids": ids})
        if route == "/__tree" and method == "GET":
            service = query.get("service", "google")
            if service not in store.trees:
                return self.reply_json(400, {"error": "unknown service"})
            with store.condition:
                return self.reply_json(200, store.trees[service].public())
        if route == "/__tokens" and method == "POST":
            with store.condition:
                store.access_tokens.update((payload or {}).get("access", []))
                store.refresh_tokens.update((payload or {}).get("refresh", []))
            return self.reply_json(200, {"ok": True})
        if route == "/__tokens" and method == "GET":
            with store.condition:
                return self.reply_json(200, {"access": sorted(store.access_tokens), "refresh": sorted(store.refresh_tokens)})
        if route == "/__settings" and method == "POST":
            with store.condition:
                if "pageSize" in (payload or {}):
                    store.page_size = max(1, int(payload["pageSize"]))
                if "endlessPages" in (payload or {}):
                    store.endless_pages = bool(payload["endlessPages"])
                return self.reply_json(200, {"pageSize": store.page_size, "endlessPages": store.endless_pages})
        if route == "/__device" and method == "POST":
            service = (payload or {}).get("service")
            if service not in ("google", "microsoft"):
                return self.reply_json(400, {"error": "service google or microsoft"})
            with store.condition:
                store.device_settings[service] = {k: v for k, v in payload.items() if k != "service"}
            return self.reply_json(200, {"ok": True})
        if route == "/__shutdown" and method == "POST":
            self.reply_json(200, {"ok": True})
            self.close_connection = True
            return self.server.stop_soon()
        self.reply_json(404, {"error": "no control route " + method + " " + route})


def main(argv=None):
    original_ppid = os.getppid()
    parser = argparse.ArgumentParser(description="Fake Google and Microsoft services for tests (127.0.0.1 only).")
    parser.add_argument("--port", type=int, default=0, help="port to listen on (default: a free one)")
    parser.add_argument("--max-seconds", type=float, default=600.0, help="end after this long in any case")
    parser.add_argument("--parent-pid", type=int, default=0, help="also end when this process ends")
    args = parser.parse_args(argv)

    server = Server(("127.0.0.1", args.port), Handler, Store())
    sys.stdout.write("%d\n" % server.server_address[1])
    sys.stdout.flush()

    serve(server, args.max_seconds, args.parent_pid, original_ppid)


if __name__ == "__main__":
    main()
