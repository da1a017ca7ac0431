#!/usr/bin/env python3
"""A loopback HTTPS server for tests.

Usage: https_server.py CONTROL_DIR HOST [HOST...]   (CONTROL_DIR may be a Wine path such as Z:\\tmp\\x)

Makes a throwaway certificate authority and a server certificate for the given host names in CONTROL_DIR
(ca.crt, server.crt, server.key), listens on 127.0.0.1 on a free port, writes the port to CONTROL_DIR/port
and serves what CONTROL_DIR/routes.json says (read afresh for every request):

  {"<host><path>": {"status": 200, "body": "text" | "body_file": "/path" | "body_repeat": [byte, count],
                    "headers": {"Name": "value"}, "length": <announced length> | "none",
                    "chunked": true, "head_delay": seconds, "stall_after": bytes, "stall_seconds": s,
                    "close_after": bytes, "piece_delay": seconds, "location": "https://..."}}

A request without a route gets 404. Every request is appended to CONTROL_DIR/requests.log as one JSON line
{"method", "host", "path", "headers"}. A second port, written to CONTROL_DIR/silent_port, takes connections
and never says a word: a TLS client that connects there waits for a handshake that never comes. The server ends when CONTROL_DIR/stop appears or CONTROL_DIR goes away.
TLS handshakes run on the connection's own thread, so a stalled client never blocks the others.
"""

import http.server
import json
import os
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time

from wine_paths import host_path

control = host_path(sys.argv[1])
hosts = sys.argv[2:]


def path(name):
    return os.path.join(control, name)


def make_certificates():
    def run(*args):
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("ca.key"), "-out",
        path("ca.crt"), "-days", "2", "-subj", "/CN=Loopback Test CA", "-addext",
        "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", path("server.key"), "-out",
        path("server.csr"), "-subj", "/CN=" + hosts[0])
    with open(path("server.ext"), "w") as f:
        f.write("subjectAltName=" + ",".join("DNS:" + h for h in hosts) + "\n")
        f.write("extendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n")
    run("openssl", "x509", "-req", "-in", path("server.csr"), "-CA", path("ca.crt"), "-CAkey", path("ca.key"),
        "-CAcreateserial", "-out", path("server.crt"), "-days", "2", "-extfile", path("server.ext"))


log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        host = (self.headers.get("Host") or "").split(":")[0]
        with log_lock, open(path("requests.log"), "a") as f:
            f.write(json.dumps({"method": "GET", "host": host, "path": self.path,
                                "headers": {k: v for k, v in self.headers.items()}}) + "\n")
        try:
            with open(path("routes.json")) as f:
                routes = json.load(f)
        except FileNotFoundError:
            routes = {}
        route = routes.get(host + self.path)
        if route is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.serve(route)

    def body_parts(self, route):
        if "body_repeat" in route:
            byte, count = route["body_repeat"]
            piece = bytes([byte]) * 65536
            while count > 0:
                n = min(count, len(piece))
                yield piece[:n]
                count -= n
        elif "body_file" in route:
            with open(host_path(route["body_file"]), "rb") as f:
                while True:
                    chunk = f.read(65536)
                    if not chunk:
                        break
                    yield chunk
        else:
            yield route.get("body", "").encode("utf-8")

    def body_size(self, route):
        if "body_repeat" in route:
            return route["body_repeat"][1]
        if "body_file" in route:
            return os.path.getsize(host_path(route["body_file"]))
        return len(route.get("body", "").encode("utf-8"))

    def serve(self, route):
        time.sleep(route.get("head_delay", 0))
        self.send_response(route.get("status", 200))
        for k, v in route.get("headers", {}).items():
            self.send_header(k, v)
        if "location" in route:
            self.send_header("Location", route["location"])
        chunked = route.get("chunked", False)
        length = route.get("length", self.body_size(route))
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        elif length != "none":
            self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        sent = 0
        stall_after = route.get("stall_after")
        close_after = route.get("close_after")
        for part in self.body_parts(route):
            time.sleep(route.get("piece_delay", 0))
            while part:
                n = len(part)
                if stall_after is not None and sent < stall_after:
                    n = min(n, stall_after - sent)
                if close_after is not None:
                    n = min(n, close_after - sent)
                chunk, part = part[:n], part[n:]
                if chunk:
                    if chunked:
                        self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                    else:
                        self.wfile.write(chunk)
                    sent += len(chunk)
                if stall_after is not None and sent == stall_after:
                    self.wfile.flush()
                    time.sleep(route.get("stall_seconds", 30))
                    stall_after = None
                if close_after is not None and sent >= close_after:
                    self.wfile.flush()
                    return
        if chunked:
            self.wfile.write(b"0\r\n\r\n")
        self.wfile.flush()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, context):
        super().__init__(("127.0.0.1", 0), Handler)
        self.context = context

    def finish_request(self, request, client_address):
        # The handshake happens here, on the connection's own thread.
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            self.RequestHandlerClass(tls, client_address, self)
        except (ConnectionError, ssl.SSLError, OSError):
            pass


def hold_silently(listener):
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)


def main():
    make_certificates()
    silent = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    silent.bind(("127.0.0.1", 0))
    silent.listen(16)
    threading.Thread(target=hold_silently, args=(silent,), daemon=True).start()
    with open(path("silent_port"), "w") as f:
        f.write(str(silent.getsockname()[1]))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(path("server.crt"), path("server.key"))
    server = Server(context)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    with open(path("port.part"), "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(path("port.part"), path("port"))
    started = time.time()
    while os.path.isdir(control) and not os.path.exists(path("stop")) and time.time() - started < 1800:
        time.sleep(0.1)
    server.shutdown()


main()
