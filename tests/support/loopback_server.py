#!/usr/bin/env python3
"""A small HTTP server for the download tests, bound to 127.0.0.1 only.

Serves the files below --root. A first path component picks a behaviour:
  /nolength/...  no Content-Length, the body ends when the connection closes
  /stall/...     announces the full length, then sends nothing
  /slow/...      sends the body in four pieces with pauses between them
Every request path is appended to --log. The chosen port is printed first.
"""
import argparse
import http.server
import os
import sys
import time
import urllib.parse

MODES = ("nolength", "stall", "slow")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def handle(self):
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client gave up, as a capped or cancelled download does

    def do_GET(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path, encoding="utf-8")
        with open(self.server.log_path, "a", encoding="utf-8") as log:
            log.write(path + "\n")
        parts = [p for p in path.split("/") if p]
        mode = ""
        if parts and parts[0] in MODES:
            mode = parts.pop(0)
        if any(p in ("..", ".") for p in parts):
            self.send_error(400)
            return
        file_path = os.path.join(self.server.root, *parts)
        if not parts or not os.path.isfile(file_path):
            self.send_error(404)
            return
        with open(file_path, "rb") as f:
            body = f.read()
        if mode == "nolength":
            self.protocol_version = "HTTP/1.0"
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.close_connection = True
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if mode == "stall":
            self.wfile.flush()
            time.sleep(600)
            return
        if mode == "slow":
            step = max(1, (len(body) + 3) // 4)
            for i in range(0, len(body), step):
                self.wfile.write(body[i : i + step])
                self.wfile.flush()
                time.sleep(0.2)
            return
        self.wfile.write(body)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = args.root
    server.log_path = args.log
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
