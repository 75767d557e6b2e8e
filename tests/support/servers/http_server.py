"""HTTP peer for the tests: serves the files of --root under a few paths.

  /file/NAME           the file
  /redirect/N/NAME     N redirects (302), then the file
  /loop                redirects to itself
  /to-ftp              redirects to an ftp:// address
  /to-file             redirects to file:///etc/passwd
  /auth/NAME           the file for the basic login --user/--password, else 401
  /slow/NAME           half the file, then nothing for a minute (saying
                       "stalling PATH" on stdout)
  /short/NAME          half the file, then the connection closes (the
                       Content-Length still the whole file's)
  /drip/NAME           half the file, then the rest one byte every 10 ms
  /drip-status         a response of two bytes, its status line and all, one
                       byte every 100 ms
  /tell-login          403 with the basic login it was sent as its reason
  /status/CODE         CODE with its usual reason and no Location; a short
                       page as the body unless CODE allows none (1xx, 204,
                       304)
  /, /echo, /echo/...  the request target (path and query) as the body
  anything else        404
A query never changes the route. Each request target is appended as a line
to --log.
"""
import argparse
import base64
import os
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from listening import inherited_socket


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    listener = inherited_socket()
    port = listener.getsockname()[1]
    expected = "Basic " + base64.b64encode(f"{args.user}:{args.password}".encode()).decode()

    class Handler(BaseHTTPRequestHandler):
        def send_file(self, name, how=""):
            path = os.path.join(args.root, os.path.basename(name))
            if not os.path.isfile(path):
                self.send_error(404, "Not Found")
                return
            with open(path, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            half = len(data) // 2
            if how == "short":
                self.wfile.write(data[:half])
                return
            if how == "slow":
                self.wfile.write(data[:half])
                self.wfile.flush()
                # Told on stdout, so a test can act once the response stalls.
                print("stalling", self.path, flush=True)
                time.sleep(60)
            if how == "drip":
                self.wfile.write(data[:half])
                try:
                    for i in range(half, len(data)):
                        self.wfile.flush()
                        time.sleep(0.01)
                        self.wfile.write(data[i : i + 1])
                except OSError:
                    pass  # the client gave up
                return
            self.wfile.write(data)

        def send_body(self, data):
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def send_status(self, code):
            self.send_response(code)
            if code < 200 or code in (204, 304):
                self.end_headers()
                return
            data = f"<html>status {code}</html>".encode()
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def redirect(self, location):
            self.send_response(302)
            self.send_header("Location", location)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def do_GET(self):
            with open(args.log, "a") as log:
                log.write(self.path + "\n")
            route = urllib.parse.urlsplit(self.path).path
            parts = route.split("/", 3)
            kind = parts[1] if len(parts) > 1 else ""
            if kind == "file" and len(parts) == 3:
                self.send_file(parts[2])
            elif kind == "redirect" and len(parts) == 4:
                left = int(parts[2])
                self.redirect(f"/redirect/{left - 1}/{parts[3]}" if left > 1 else f"/file/{parts[3]}")
            elif route == "/loop":
                self.redirect("/loop")
            elif route == "/to-ftp":
                self.redirect(f"ftp://127.0.0.1:{port}/x")
            elif route == "/to-file":
                self.redirect("file:///etc/passwd")
            elif route in ("/", "/echo") or route.startswith("/echo/"):
                self.send_body(self.path.encode())
            elif kind == "auth" and len(parts) == 3:
                if self.headers.get("Authorization") == expected:
                    self.send_file(parts[2])
                else:
                    self.send_response(401, "Unauthorized")
                    self.send_header("WWW-Authenticate", 'Basic realm="tests"')
                    self.send_header("Content-Length", "0")
                    self.end_headers()
            elif kind == "status" and len(parts) == 3:
                self.send_status(int(parts[2]))
            elif route == "/drip-status":
                try:
                    for byte in b"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok":
                        self.wfile.write(bytes([byte]))
                        self.wfile.flush()
                        time.sleep(0.1)
                except OSError:
                    pass  # the client gave up
            elif route == "/tell-login":
                # A careless server repeating the login in its refusal.
                login = self.headers.get("Authorization", "").removeprefix("Basic ")
                self.send_response(403, base64.b64decode(login).decode(errors="replace"))
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif kind in ("slow", "short", "drip") and len(parts) == 3:
                self.send_file(parts[2], how=kind)
            else:
                self.send_error(404, "Not Found")

        def log_message(self, format, *values):
            pass

    ThreadingHTTPServer.daemon_threads = True
    server = ThreadingHTTPServer(listener.getsockname(), Handler, bind_and_activate=False)
    server.socket.close()
    server.socket = listener
    server.serve_forever()


if __name__ == "__main__":
    main()
