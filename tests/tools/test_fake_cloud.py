"""Tests of the fake Google/Microsoft cloud service: its routes, log, scripts and control routes."""

import http.client
import json
import os
import signal
import subprocess
import sys
import unittest
import urllib.parse

SOURCE_DIR = os.environ.get("ZAL_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..")
SCRIPT = os.path.join(SOURCE_DIR, "tools", "fake_cloud", "fake_cloud.py")
FOLDER = "application/vnd.google-apps.folder"


class FakeCloudTest(unittest.TestCase):
    def setUp(self):
        self.process = subprocess.Popen([sys.executable, SCRIPT, "--max-seconds", "120"], stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline())
        self.control("POST", "/__tokens", {"access": ["at"], "refresh": ["rt"]})

    def tearDown(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=10)
        self.process.stdout.close()

    def request(self, method, path, body=None, headers=(), auth=True):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            all_headers = dict(headers)
            if auth:
                all_headers["Authorization"] = "Bearer at"
            if body is not None:
                all_headers["Content-Length"] = str(len(body))
            connection.request(method, path, body, all_headers)
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()

    def json(self, method, path, value=None, headers=(), auth=True):
        body = None if value is None else json.dumps(value).encode("utf-8")
        status, data = self.request(method, path, body, headers, auth)
        return status, (json.loads(data) if data else None)

    def control(self, method, path, value=None):
        return self.json(method, path, value, auth=False)[1]

    def form(self, path, fields):
        body = urllib.parse.urlencode(fields).encode("ascii")
        status, data = self.request("POST", path, body, {"Content-Type": "application/x-www-form-urlencoded"}, auth=False)
        return status, json.loads(data)

    def seed(self, service, items):
        return self.control("POST", "/__tree", {"service": service, "items": items})["ids"]

    def drive_list(self, q, fields="files(id,name,mimeType,modifiedTime,size)", extra=""):
        path = "/drive/v3/files?q=" + urllib.parse.quote(q, safe="") + "&fields=" + urllib.parse.quote(fields) + extra
        return self.json("GET", path)

    # Device flow and refresh of both services: pending, slow_down and success, and the grant errors.
    def test_sign_in_flows(self):
        for service, code_path, token_path, address_key in (
                ("google", "/device/code", "/token", "verification_url"),
                ("microsoft", "/consumers/oauth2/v2.0/devicecode", "/consumers/oauth2/v2.0/token", "verification_uri")):
            self.control("POST", "/__device", {"service": service, "pending": 1, "slowDown": 1, "interval": 8})
            status, code = self.form(code_path, {"client_id": "c", "scope": "s"})
            self.assertEqual(status, 200)
            self.assertIn(address_key, code)
            self.assertEqual(code["interval"], 8)
            poll = {"client_id": "c", "device_code": code["device_code"],
                    "grant_type": "urn:ietf:params:oauth:grant-type:device_code"}
            answers = [self.form(token_path, poll)[1].get("error") for _ in range(2)]
            self.assertEqual(answers, ["slow_down", "authorization_pending"])
            status, tokens = self.form(token_path, poll)
            self.assertEqual(status, 200)
            self.assertTrue(tokens["access_token"] and tokens["refresh_token"])

            status, refreshed = self.form(token_path, {"client_id": "c", "refresh_token": tokens["refresh_token"],
                                                       "grant_type": "refresh_token"})
            self.assertEqual(status, 200)
            status, error = self.form(token_path, {"client_id": "c", "refresh_token": "unknown", "grant_type": "refresh_token"})
            self.assertEqual((status, error["error"]), (400, "invalid_grant"))
            # The issued access token opens the storage routes.
            self.assertIn(refreshed["access_token"], self.control("GET", "/__tokens")["access"])

    # The three query shapes, escaped apostrophes, fields, and paging that needs nextPageToken in fields.
    def test_drive_listing(self):
        folder, _, quoted, _ = self.seed("google", [
            {"name": "Presets", "folder": True}, {"name": "Presets", "content": "file named like the folder"},
            {"name": "It's here.xml", "content": "x"}, {"name": "a\\b", "content": "backslash"}])
        status, listing = self.drive_list("'root' in parents and trashed=false")
        self.assertEqual(status, 200)
        self.assertEqual(len(listing["files"]), 4)
        self.assertNotIn("nextPageToken", listing)
        status, listing = self.drive_list("'root' in parents and name = 'Presets' and mimeType = '%s' and trashed = false" % FOLDER,
                                          "files(id)")
        self.assertEqual(listing, {"files": [{"id": folder}]})
        status, listing = self.drive_list("'root' in parents and name = 'Presets' and mimeType != '%s' and trashed = false" % FOLDER)
        self.assertEqual([f["name"] for f in listing["files"]], ["Presets"])
        self.assertNotEqual(listing["files"][0]["id"], folder)
        status, listing = self.drive_list("'root' in parents and name = 'It\\'s here.xml' and trashed = false")
        self.assertEqual([f["id"] for f in listing["files"]], [quoted])
        status, listing = self.drive_list("'root' in parents and name = 'a\\\\b'")
        self.assertEqual([f["name"] for f in listing["files"]], ["a\\b"])
        # An unescaped apostrophe is a malformed query, as at the real service.
        status, listing = self.drive_list("'root' in parents and name = 'It's here.xml'")
        self.assertEqual(status, 400)

        self.control("POST", "/__settings", {"pageSize": 3})
        status, first = self.drive_list("'root' in parents and trashed=false")
        self.assertEqual((len(first["files"]), "nextPageToken" in first), (3, False))
        fields = "nextPageToken,files(id,name)"
        status, first = self.drive_list("'root' in parents and trashed=false", fields)
        status, second = self.drive_list("'root' in parents and trashed=false", fields, "&pageToken=" + first["nextPageToken"])
        self.assertEqual(len(first["files"]) + len(second["files"]), 4)
        self.assertNotIn("nextPageToken", second)

    # Drive content routes: folder create, multipart upload, media update, download, delete, 401 without token.
    def test_drive_content(self):
        status, folder = self.json("POST", "/drive/v3/files", {"name": "Sub", "mimeType": FOLDER, "parents": ["root"]},
                                   {"Content-Type": "application/json"})
        self.assertEqual(status, 200)
        boundary = "---kdjuce-boundary-1f"
        body = ("--%s\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n%s\r\n--%s\r\n"
                "Content-Type: application/octet-stream\r\n\r\n" % (boundary, json.dumps({"name": "a.xml", "parents": [folder["id"]]}),
                                                                       boundary)).encode() + b"\x00\x01data" + \
            ("\r\n--%s--\r\n" % boundary).encode()
        status, created = self.request("POST", "/upload/drive/v3/files?uploadType=multipart", body,
                                       {"Content-Type": "multipart/related; boundary=" + boundary})
        self.assertEqual(status, 200)
        file_id = json.loads(created)["id"]
        self.assertEqual(self.request("GET", "/drive/v3/files/%s?alt=media" % file_id), (200, b"\x00\x01data"))
        status, _ = self.request("PATCH", "/upload/drive/v3/files/%s?uploadType=media" % file_id, b"new",
                                 {"Content-Type": "application/octet-stream"})
        self.assertEqual(status, 200)
        self.assertEqual(self.request("GET", "/drive/v3/files/%s?alt=media" % file_id), (200, b"new"))
        self.assertEqual(self.request("GET", "/drive/v3/files/%s?alt=media" % file_id, auth=False)[0], 401)
        self.assertEqual(self.request("DELETE", "/drive/v3/files/" + folder["id"]), (204, b""))
        self.assertEqual(self.request("GET", "/drive/v3/files/%s?alt=media" % file_id)[0], 404)

    # Graph: children with $filter (doubled apostrophes), create with conflict, content upload, path lookup, download.
    def test_graph_items(self):
        folder, = self.seed("microsoft", [{"name": "Bob's", "folder": True}])
        status, listing = self.json("GET", "/v1.0/me/drive/items/root/children?$filter=" +
                                    urllib.parse.quote("name eq 'Bob''s'"))
        self.assertEqual((status, [v["id"] for v in listing["value"]]), (200, [folder]))
        self.assertEqual(self.json("GET", "/v1.0/me/drive/items/nothing/children")[0], 404)
        create = {"name": "Bob's", "folder": {}, "@microsoft.graph.conflictBehavior": "fail"}
        self.assertEqual(self.json("POST", "/v1.0/me/drive/items/root/children", create, {"Content-Type": "application/json"})[0], 409)
        content = "/v1.0/me/drive/items/%s:/%s:/content" % (folder, urllib.parse.quote("Lead 1.xml"))
        octets = {"Content-Type": "application/octet-stream"}
        self.assertEqual(self.request("PUT", content, b"old", octets)[0], 201)
        self.assertEqual(self.request("PUT", content, b"<x/>", octets)[0], 200)
        status, meta = self.json("GET", "/v1.0/me/drive/root:/" + urllib.parse.quote("Bob's/Lead 1.xml", safe=""))
        self.assertEqual(status, 200)
        address = urllib.parse.urlsplit(meta["@microsoft.graph.downloadUrl"])
        self.assertEqual(address.netloc, "127.0.0.1:%d" % self.port)
        self.assertEqual(self.request("GET", address.path + "?" + address.query, auth=False), (200, b"<x/>"))

    # The log keeps raw path, decoded query and form; scripts answer first; Expect: 100-continue is honoured.
    def test_log_scripts_and_expect(self):
        self.control("POST", "/__script", {"match": {"route": "/drive/v3/files", "method": "GET"}, "status": 503, "body": "busy"})
        path = "/drive/v3/files?q=%27root%27%20in%20parents&fields=files(id)"
        self.assertEqual(self.request("GET", path), (503, b"busy"))
        self.assertEqual(self.request("GET", path)[0], 200)
        self.form("/token", {"client_id": "c d", "grant_type": "refresh_token", "refresh_token": "rt"})
        log = self.control("GET", "/__log?min=3")
        self.assertEqual(log[0]["path"], path)
        self.assertEqual(log[0]["query"], [["q", "'root' in parents"], ["fields", "files(id)"]])
        self.assertEqual(log[2]["form"][0], ["client_id", "c d"])
        self.assertIn(["Authorization", "Bearer at"], log[0]["headers"])

        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        connection.putrequest("PUT", "/v1.0/me/drive/items/root:/big.bin:/content")
        connection.putheader("Authorization", "Bearer at")
        connection.putheader("Content-Length", "5")
        connection.putheader("Expect", "100-continue")
        connection.endheaders()
        connection.sock.settimeout(5)
        self.assertTrue(connection.sock.recv(64).startswith(b"HTTP/1.1 100"))
        connection.send(b"12345")
        self.assertEqual(connection.getresponse().status, 201)
        connection.close()

        self.control("POST", "/__reset")
        self.assertEqual(self.control("GET", "/__log"), [])
        self.assertEqual(self.control("GET", "/__tokens"), {"access": [], "refresh": []})


if __name__ == "__main__":
    unittest.main()
