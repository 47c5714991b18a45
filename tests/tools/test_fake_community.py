"""Tests of the fake community service: every route, the log, the scripted replies, the lifetime."""

import base64
import hashlib
import http.client
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE_DIR = os.environ.get("ZAL_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..")
SCRIPT = os.path.join(SOURCE_DIR, "tools", "fake_community", "fake_community.py")
TOKEN_HEADER = ("Authorization", "Bearer pq-demo-bearer7")


def start_service(*arguments):
    process = subprocess.Popen([sys.executable, SCRIPT, *arguments], stdout=subprocess.PIPE, text=True)
    port = int(process.stdout.readline())
    return process, port


def running(pid):
    """True while the process exists and is no zombie (an orphan may wait long to be reaped)."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def wait_for_exit(process, seconds):
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return None


class Service:
    """One running fake service and a plain HTTP client for it."""

    def __init__(self, *arguments):
        self.process, self.port = start_service(*arguments)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=10)
        self.process.stdout.close()

    def request(self, method, path, body=None, headers=(), timeout=10):
        """Sends headers exactly in the given order; returns (status, body bytes, reply headers)."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
            connection.putheader("Host", "127.0.0.1:%d" % self.port)
            for name, value in headers:
                connection.putheader(name, value.encode("utf-8") if isinstance(value, str) else value)
            if body is not None:
                connection.putheader("Content-Length", str(len(body)))
            connection.endheaders(body)
            response = connection.getresponse()
            return response.status, response.read(), dict(response.getheaders())
        finally:
            connection.close()

    def json(self, method, path, value=None, headers=()):
        body = None if value is None else json.dumps(value).encode("utf-8")
        status, data, _ = self.request(method, path, body, headers)
        return status, json.loads(data.decode("utf-8"))

    def log(self, wait_for=0):
        return self.json("GET", "/__log?min=%d&timeout=5" % wait_for)[1]

    def script(self, *replies):
        self.json("POST", "/__script", list(replies))

    def upload(self, body, name="Warm Reed", author="Ann", trip_key="secret", comment="", digest="d" * 32,
               uuid="0123456789abcdef0123456789abcdef"):
        quote = lambda text: "".join(c if c.isalnum() and c.isascii() or c in "_-.~()" else
                                     "".join("%%%02X" % b for b in c.encode("utf-8")) for c in text)
        headers = [("Content-Type", "application/xml"), ("file-name", uuid + ".zalprog"), ("file-uuid", uuid),
                   ("program-name", quote(name)), ("author-name", quote(author)), ("trip-key", trip_key),
                   ("comment", quote(comment)), ("patch-md5", digest)]
        status, data, _ = self.request("POST", "/upload", body, headers)
        return status, json.loads(data.decode("utf-8"))

    def delete(self, uuid, trip_key):
        body = ('{"tripKey": "%s"}' % trip_key).encode("utf-8")
        status, data, _ = self.request("DELETE", "/delete/" + uuid, body, [("Content-Type", "application/json")])
        return status, json.loads(data.decode("utf-8"))

    def patch_list(self):
        status, data, _ = self.request("GET", "/patches", headers=[("Content-Type", "application/json"), TOKEN_HEADER])
        return status, json.loads(data.decode("utf-8"))


class ServiceTest(unittest.TestCase):
    arguments = ()

    def setUp(self):
        self.service = Service(*self.arguments)

    def tearDown(self):
        self.service.stop()


class RequestLogTest(ServiceTest):
    def test_log_keeps_method_raw_path_header_order_and_raw_body(self):
        # Guards against a log that normalises what the client sent, which would hide a wrong request.
        body = b"<?xml version=\"1.0\"?>\r\n\r\n<ZALState>\xe9\x9f\xb3\x00\xff</ZALState>"
        headers = [("Content-Type", "application/xml"), ("file-name", "a.zalprog"), ("trip-key", "k\u00e9y"),
                   ("X-Twice", "1"), ("x-twice", "2")]
        self.service.request("POST", "/upload?x=%2F%20", body, headers)

        [entry] = self.service.log(wait_for=1)
        self.assertEqual(entry["method"], "POST")
        self.assertEqual(entry["path"], "/upload?x=%2F%20")
        sent = [["Host", "127.0.0.1:%d" % self.service.port]] + [list(pair) for pair in headers] + \
               [["Content-Length", str(len(body))]]
        self.assertEqual(entry["headers"], sent)
        block = base64.b64decode(entry["headerBlockBase64"])
        self.assertIn(b"trip-key: k\xc3\xa9y\r\nX-Twice: 1\r\nx-twice: 2\r\n", block)
        self.assertTrue(block.endswith(b"\r\n\r\n"))
        self.assertEqual(base64.b64decode(entry["bodyBase64"]), body)
        self.assertEqual(entry["bodyLength"], len(body))

    def test_control_routes_stay_out_of_the_log_and_clear_it(self):
        # Guards against a test reading its own control requests back as client traffic.
        self.service.request("GET", "/patches")
        self.service.json("POST", "/__mode", {"stateful": False})
        self.assertEqual([e["path"] for e in self.service.log(wait_for=1)], ["/patches"])
        self.service.request("DELETE", "/__log")
        self.assertEqual(self.service.log(), [])

    def test_log_waits_for_requests_made_by_another_client(self):
        # Guards against tests that must sleep to see a request the client sends from its own thread.
        requester = subprocess.Popen([sys.executable, "-c",
                                      "import time, urllib.request; time.sleep(0.3); "
                                      "urllib.request.urlopen('http://127.0.0.1:%d/patches').read()" % self.service.port],
                                     stderr=subprocess.DEVNULL)
        started = time.monotonic()
        entries = self.service.log(wait_for=1)
        requester.wait(timeout=10)
        self.assertEqual(len(entries), 1)
        self.assertLess(time.monotonic() - started, 5)


class StatelessRoutesTest(ServiceTest):
    def test_list_needs_the_bearer_token_and_serves_the_seeded_records(self):
        # Guards against a list that ignores the token, or loses members and non-string values the client must cope with.
        seeds = [{"programName": "Brass", "authorName": "Bo", "uuid": "u1", "body": "<ZALState/>"},
                 {"programName": 7, "comment": None}]
        self.service.json("POST", "/__patches", seeds)

        status, records = self.service.patch_list()
        self.assertEqual(status, 200)
        self.assertEqual(records, [{"programName": "Brass", "authorName": "Bo", "uuid": "u1",
                                    "s3Path": "patches/u1.zalprog"},
                                   {"programName": 7, "comment": None}])

        for headers in ([], [("Authorization", "Bearer wrong")]):
            status, data, _ = self.service.request("GET", "/patches", headers=headers)
            self.assertEqual(status, 401)
            self.assertIn("error", json.loads(data))

    def test_upload_and_delete_answer_without_changing_the_list(self):
        # Guards against the default mode keeping state that a test did not ask for.
        status, reply = self.service.upload(b"<ZALState/>")
        self.assertEqual((status, reply["message"]), (200, "Upload successful"))
        status, reply = self.service.delete("0123456789abcdef0123456789abcdef", "anything")
        self.assertEqual((status, "error" in reply), (200, False))
        self.assertEqual(self.service.patch_list(), (200, []))

    def test_error_replies(self):
        # Guards against malformed requests being answered as successes.
        cases = [
            ("upload without its headers", "POST", "/upload", b"<x/>", [("Content-Type", "application/xml")], 400),
            ("delete body not JSON", "DELETE", "/delete/u1", b"tripKey=x", [], 400),
            ("delete body without tripKey", "DELETE", "/delete/u1", b'{"trip": "x"}', [], 400),
            ("unknown route", "GET", "/nothing", None, [], 404),
        ]
        for label, method, path, body, headers, expected in cases:
            with self.subTest(label):
                status, data, _ = self.service.request(method, path, body, headers)
                self.assertEqual(status, expected)
                self.assertIsInstance(json.loads(data)["error"], str)

        status, data, reply_headers = self.service.request("GET", "/files/patches/missing.zalprog")
        self.assertEqual(status, 404)
        self.assertTrue(reply_headers["Content-Type"].startswith("text/html"))
        self.assertIn(b"404", data)


class StatefulRoutesTest(ServiceTest):
    arguments = ("--stateful",)

    def test_upload_lists_downloads_and_deletes_with_the_right_trip_key(self):
        # Guards against a round trip that loses bytes, decodes names wrongly or lets anyone delete.
        body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ZALState>\u97f3</ZALState>\r\n".encode("utf-8")
        uuid = "fedcba9876543210fedcba9876543210"
        status, reply = self.service.upload(body, name="Reed \u97f3 100%", author=" Ann ", trip_key="s3cret",
                                            comment="for breath", digest="a" * 32, uuid=uuid)
        self.assertEqual(status, 200, reply)

        status, records = self.service.patch_list()
        self.assertEqual(len(records), 1)
        record = records[0]
        self.assertEqual(record["programName"], "Reed \u97f3 100%")
        self.assertEqual(record["authorName"], " Ann ")
        self.assertEqual(record["comment"], "for breath")
        self.assertEqual(record["uuid"], uuid)
        self.assertEqual(record["patchMD5"], "a" * 32)
        self.assertEqual(record["tripKeyMD5"], hashlib.md5(b"s3cret").hexdigest())
        self.assertEqual(record["s3Path"], "patches/%s.zalprog" % uuid)
        self.assertEqual(sorted(record), sorted(["programName", "authorName", "tripKeyMD5", "comment", "uuid",
                                                 "uploadDate", "patchMD5", "s3Path"]))

        status, data, _ = self.service.request("GET", "/files/" + record["s3Path"])
        self.assertEqual((status, data), (200, body))

        status, reply = self.service.delete(uuid, "wrong")
        self.assertEqual((status, reply["error"]), (403, "Forbidden"))
        self.assertIn("reason", reply)
        self.assertEqual(len(self.service.patch_list()[1]), 1)

        status, reply = self.service.delete(uuid, "s3cret")
        self.assertEqual(status, 200)
        self.assertNotIn("error", reply)
        self.assertEqual(self.service.patch_list(), (200, []))
        self.assertEqual(self.service.request("GET", "/files/" + record["s3Path"])[0], 404)
        self.assertEqual(self.service.delete(uuid, "s3cret")[0], 404)

    def test_uploading_the_same_sound_twice_names_the_existing_patch(self):
        # Guards against a duplicate upload that the client cannot explain to the user.
        self.service.upload(b"<ZALState/>", name="First", author="Ann", digest="b" * 32, uuid="1" * 32)
        status, reply = self.service.upload(b"<ZALState/>", name="Second", author="Bo", digest="b" * 32, uuid="2" * 32)
        self.assertEqual(status, 409)
        self.assertIsInstance(reply["error"], str)
        self.assertEqual(reply["details"], {"existingProgramName": "First", "existingAuthorName": "Ann"})
        self.assertEqual(len(self.service.patch_list()[1]), 1)

    def test_delete_finds_a_percent_encoded_uuid(self):
        # Guards against a client that escapes the uuid as a path segment being unable to delete.
        self.service.upload(b"<ZALState/>", trip_key="k", uuid="odd id/1")
        self.assertEqual(self.service.delete("odd%20id%2F1", "k")[0], 200)
        self.assertEqual(self.service.patch_list(), (200, []))


class ScriptedRepliesTest(ServiceTest):
    def test_replies_with_given_status_and_body(self):
        # Guards against scripted replies that differ from what the client test asked for.
        self.service.script({"match": {"method": "GET", "path": "/patches"}, "status": 500,
                             "body": "<html>Internal error</html>", "contentType": "text/html"},
                            {"match": {"pathPrefix": "/files/"}, "json": {"error": 1}},
                            {"bodyBase64": base64.b64encode(b"\x00\xff").decode()})
        status, data, headers = self.service.request("GET", "/files/x")
        self.assertEqual((status, json.loads(data)), (200, {"error": 1}))
        status, data, headers = self.service.request("GET", "/patches")
        self.assertEqual((status, data, headers["Content-Type"]), (500, b"<html>Internal error</html>", "text/html"))
        self.assertEqual(self.service.request("POST", "/upload", b"x")[1], b"\x00\xff")
        # Each was used once; the routes answer again.
        self.assertEqual(self.service.request("GET", "/patches", headers=[TOKEN_HEADER])[0], 200)

    def test_times_repeats_a_reply(self):
        # Guards against a reply meant for every retry being used up after one.
        self.service.script({"status": 503, "body": "busy", "times": 2}, {"status": 502, "body": "x", "times": 0})
        statuses = [self.service.request("GET", "/patches")[0] for _ in range(4)]
        self.assertEqual(statuses, [503, 503, 502, 502])

    def test_hostile_bodies(self):
        # Guards against generated bodies that are not what their name promises.
        self.service.script({"oversized": 3 * 1024 * 1024 + 5},
                            {"oversized": 100, "omitContentLength": True},
                            {"nested": 100000},
                            {"nested": 3, "nestedKind": "object"})
        status, data, headers = self.service.request("GET", "/patches")
        self.assertEqual(len(data), 3 * 1024 * 1024 + 5)
        self.assertEqual(headers["Content-Length"], str(len(data)))
        self.assertEqual(json.loads(data)[0], "a" * (len(data) - 4))

        status, data, headers = self.service.request("GET", "/patches")
        self.assertNotIn("Content-Length", headers)
        self.assertEqual(len(data), 100)

        self.assertEqual(self.service.request("GET", "/patches")[1], b"[" * 100000 + b"]" * 100000)
        self.assertEqual(json.loads(self.service.request("GET", "/patches")[1]), {"a": {"a": {"a": 1}}})

    def test_delay_trickle_and_close_without_reply(self):
        # Guards against slow or broken replies that arrive fast and whole, which would let a client without deadlines pass.
        self.service.script({"delay": 0.4, "json": []})
        started = time.monotonic()
        self.assertEqual(self.service.request("GET", "/patches")[1], b"[]")
        self.assertGreaterEqual(time.monotonic() - started, 0.4)

        self.service.script({"body": "0123456789", "trickle": {"chunk": 2, "interval": 0.1}})
        connection = http.client.HTTPConnection("127.0.0.1", self.service.port, timeout=10)
        connection.request("GET", "/patches")
        response = connection.getresponse()
        started = time.monotonic()
        pieces = [response.read(2) for _ in range(5)]
        connection.close()
        self.assertEqual(b"".join(pieces), b"0123456789")
        self.assertGreaterEqual(time.monotonic() - started, 0.3)

        self.service.script({"close": True})
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionResetError)):
            self.service.request("DELETE", "/delete/u1", b'{"tripKey": "k"}')

    def test_a_client_that_gives_up_does_not_stall_the_service(self):
        # Guards against one abandoned slow reply blocking every later request (the service must be threaded).
        self.service.script({"body": "x" * 20, "trickle": {"chunk": 1, "interval": 0.5}})
        with self.assertRaises(TimeoutError):
            self.service.request("GET", "/patches", timeout=0.3)
        started = time.monotonic()
        self.assertEqual(self.service.request("GET", "/patches", headers=[TOKEN_HEADER])[0], 200)
        self.assertLess(time.monotonic() - started, 2)


class LifetimeTest(unittest.TestCase):
    def test_writes_its_port_to_a_file(self):
        # Guards against a controller that reads a half-written port file.
        with tempfile.TemporaryDirectory() as folder:
            port_file = os.path.join(folder, "port")
            service = Service("--port-file", port_file)
            try:
                with open(port_file) as handle:
                    self.assertEqual(int(handle.read()), service.port)
                self.assertEqual(service.log(), [])
            finally:
                service.stop()

    def test_ends_when_its_controller_dies(self):
        # Guards against orphaned services piling up after a crashed test run, also when the controller
        # exits the moment it has the port (before the service's watch has started).
        controller = subprocess.Popen(
            [sys.executable, "-c",
             "import subprocess, sys; p = subprocess.Popen([sys.executable, %r], stdout=subprocess.PIPE, text=True); "
             "print(p.pid, p.stdout.readline().strip(), flush=True)" % SCRIPT],
            stdout=subprocess.PIPE, text=True)
        pid, port = map(int, controller.stdout.readline().split())
        # A service left behind would hold the test's output open for its whole --max-seconds.
        self.addCleanup(lambda: running(pid) and os.kill(pid, signal.SIGKILL))
        controller.wait(timeout=10)
        controller.stdout.close()
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and running(pid):
            time.sleep(0.05)
        self.assertFalse(running(pid), "service still running after its controller ended")

    def test_ends_after_its_time_and_on_request(self):
        # Guards against a service that outlives its bounded time, or ignores a shutdown request.
        process, port = start_service("--max-seconds", "0.5")
        self.assertEqual(wait_for_exit(process, 5), 0)
        process.stdout.close()

        service = Service()
        service.json("POST", "/__shutdown")
        self.assertEqual(wait_for_exit(service.process, 5), 0)
        service.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
