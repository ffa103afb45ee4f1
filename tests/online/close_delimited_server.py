#!/usr/bin/env python3
"""Python's http.server answering every GET with a body whose end is the connection's end:
"Connection: close" and no length. The body of /N is N bytes of "abc...z" repeated. Headers and
body leave through one buffered writer, as a buffered server sends them, so that the client meets
them in one burst. Prints its port on the first line, then serves until killed."""
import http.server
import string
import sys


class CloseDelimited(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    wbufsize = 1 << 21

    def do_GET(self):
        size = int(self.path.strip("/") or 0)
        alphabet = string.ascii_lowercase.encode()
        self.send_response(200)
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write((alphabet * (size // 26 + 1))[:size])
        self.close_connection = True

    def log_message(self, *arguments):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), CloseDelimited)
print(server.server_address[1], flush=True)
server.serve_forever()
