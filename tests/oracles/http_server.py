#!/usr/bin/env python3
"""A scripted HTTP server on 127.0.0.1 that records what it is sent.

Usage: http_server.py [--tls] REPLY...
With --tls it speaks https with a throwaway self-signed certificate for
127.0.0.1 (made by the openssl command), which no client trusts unless it
is given the certificate's PEM file.
Each REPLY answers one request, in order; the last one answers the rest:
  STATUS:BODY          that status with that body, e.g. 200:OK3 or 500:down
  slow:SECONDS:BODY    waits, then 200 with the body
  drop                 closes the connection without a reply
  big:BYTES            200 with that many bytes, their number announced
  bigstream:BYTES      200 with that many bytes, their number not announced
Prints "PORT CERTFILE" on the first line (CERTFILE "-" without --tls), then
serves until stdin closes (or 600 s
pass), then prints the requests as one JSON array: method, path, headers
(names in lower case), body_length, and for multipart/form-data bodies the
parts as Python's email package reads them: name, filename, content_type,
transfer_encoding and data_hex.
"""
import email.parser
import json
import shutil
import sys
import tempfile
import threading
import time
import tls_certificate
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LIFETIME = 600
tls = sys.argv[1:2] == ["--tls"]
replies = sys.argv[1 + tls:] or ["200:OK"]
requests = []
lock = threading.Lock()


def form_parts(content_type, body):
    message = email.parser.BytesParser().parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
    return [{
        "name": part.get_param("name", header="content-disposition"),
        "filename": part.get_filename(),
        "content_type": part.get("Content-Type"),
        "transfer_encoding": part.get("Content-Transfer-Encoding"),
        "data_hex": part.get_payload(decode=True).hex(),
    } for part in message.get_payload()]


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        record = {"method": self.command, "path": self.path,
                  "headers": {k.lower(): v for k, v in self.headers.items()}, "body_length": len(body)}
        content_type = self.headers.get("Content-Type", "")
        if content_type.startswith("multipart/form-data"):
            record["parts"] = form_parts(content_type, body)
        with lock:
            reply = replies[min(len(requests), len(replies) - 1)]
            requests.append(record)
        if reply == "drop":
            return
        announced = True
        if reply.startswith("slow:"):
            _, seconds, text = reply.split(":", 2)
            time.sleep(float(seconds))
            status, payload = 200, text.encode()
        elif reply.startswith("big"):
            kind, count = reply.split(":")
            status, payload, announced = 200, b"x" * int(count), kind == "big"
        else:
            status, text = reply.split(":", 1)
            payload = text.encode()
        try:
            self.send_response(int(status))
            if announced:
                self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(payload)
        except OSError:
            pass  # the client gave up waiting

    do_GET = do_POST = do_HEAD = answer


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
folder = tempfile.mkdtemp()
cert, context = tls_certificate.server_context(folder) if tls else ("-", None)
if tls:
    server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Thread(target=server.serve_forever, args=(0.05,), daemon=True).start()
print(server.server_address[1], cert, flush=True)
stdin_closed = threading.Event()
threading.Thread(target=lambda: (sys.stdin.read(), stdin_closed.set()), daemon=True).start()
stdin_closed.wait(LIFETIME)
server.shutdown()
shutil.rmtree(folder)
with lock:
    print(json.dumps(requests), flush=True)
