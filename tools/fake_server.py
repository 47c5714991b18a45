"""What the fake services under tools/ share: a request handler that keeps the
exact header bytes and reads plain or chunked bodies, a server that can stop
itself from a request, and the watch that ends a service with its controller.
Standard library only."""
import os
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class _RecordingReader:
    """Keeps the exact bytes of the header lines while http.server parses them."""

    def __init__(self, stream):
        self.stream = stream
        self.data = bytearray()

    def readline(self, limit=-1):
        line = self.stream.readline(limit)
        self.data += line
        return line

    def __getattr__(self, name):
        return getattr(self.stream, name)


def parse_header_block(block):
    headers = []
    for line in bytes(block).split(b"\r\n"):
        if not line or b":" not in line:
            continue
        name, _, value = line.partition(b":")
        headers.append([name.decode("latin-1"), value.strip(b" \t").decode("utf-8", "replace")])
    return headers


def header_value(headers, name):
    for key, value in headers:
        if key.lower() == name.lower():
            return value
    return None


class RecordingHandler(BaseHTTPRequestHandler):
    """Every method goes to handle_any(); header_block holds the request's header lines as sent."""
    protocol_version = "HTTP/1.1"
    timeout = 60  # an idle kept-alive connection frees its thread

    def log_message(self, *args):
        pass

    @property
    def store(self):
        return self.server.store

    def parse_request(self):
        stream = self.rfile
        self.rfile = _RecordingReader(stream)
        try:
            return super().parse_request()
        finally:
            self.header_block = bytes(self.rfile.data)
            self.rfile = stream

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def do_DELETE(self):
        self.handle_any()

    def do_PUT(self):
        self.handle_any()

    def do_PATCH(self):
        self.handle_any()

    def read_body(self):
        """The body and whether it came chunked."""
        if (self.headers.get("Transfer-Encoding") or "").lower() == "chunked":
            body = bytearray()
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return bytes(body), True
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return (self.rfile.read(length) if length > 0 else b""), False


class Server(ThreadingHTTPServer):
    daemon_threads = True
    block_on_close = False
    allow_reuse_address = False

    def __init__(self, address, handler, store):
        super().__init__(address, handler)
        self.store = store

    def stop_soon(self):
        threading.Thread(target=self.shutdown, daemon=True).start()


def parent_alive(original_ppid, parent_pid):
    if os.getppid() != original_ppid:
        return False
    if parent_pid:
        try:
            os.kill(parent_pid, 0)
        except ProcessLookupError:
            return False
        except PermissionError:
            pass
        try:
            with open("/proc/%d/stat" % parent_pid) as stat:
                if stat.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return False
        except OSError:
            pass
    return True


def watch(server, max_seconds, parent_pid, original_ppid):
    """Ends the service when its controller dies, or when its time is up.

    original_ppid is read at the very start: a controller that exits as soon
    as it has the port may be gone before this thread first runs, and a
    parent read then would be the orphan's new one, which never dies."""
    deadline = time.monotonic() + max_seconds
    while time.monotonic() < deadline and parent_alive(original_ppid, parent_pid):
        time.sleep(0.2)
    server.stop_soon()


def serve(server, max_seconds, parent_pid, original_ppid):
    """Serves until stopped, then ends the process."""
    threading.Thread(target=watch, args=(server, max_seconds, parent_pid, original_ppid),
                     daemon=True).start()
    try:
        server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass
    server.server_close()
    # Threads still trickling or waiting out a delay must not keep the process alive.
    os._exit(0)
