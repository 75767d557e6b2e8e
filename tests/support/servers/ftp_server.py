"""FTP peer for the tests: pyftpdlib serving one user's folder on loopback.

The login folder is a subfolder of the served root (--login-folder), so that
paths relative to it and absolute ones differ; --no-mlsd makes the server
answer MLSD with 500, as servers that only know LIST do. A folder holding a
file ".mlsd" is listed by MLSD as that file says, so tests can serve names no
file system holds; a file ".list" does the same for LIST, and a file
".listing-bytes" holding a number makes both list generated files, that many
bytes of listing. A RETR reply announces the file's size, "(N bytes)", as
many servers do. --stop-mid-retr NAME stops the server after it has sent the
first half of the file NAME: it ends (--stop-how die), hangs without a word
(stall), closes the data connection as if the file were whole (end), or sends
the rest one byte every 10 ms (drip).
"""
import argparse
import logging
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class HalfThenStop:
    """A file that reads as its first half, then does what --stop-how says."""

    def __init__(self, file, how):
        self._file = file
        self._how = how
        self._half = os.fstat(file.fileno()).st_size // 2
        self.name = file.name
        self.closed = False

    def read(self, size=-1):
        if self._half > 0:
            data = self._file.read(self._half)
            self._half = 0
            return data
        if self._how == "end":
            return b""
        if self._how == "drip":
            time.sleep(0.01)
            return self._file.read(1)
        if self._how == "stall":
            time.sleep(3600)
        os._exit(1)

    def close(self):
        self.closed = True
        self._file.close()


class GeneratedListing:
    """Listing lines of made-up files, made as they are sent, up to a number of bytes."""

    def __init__(self, size, cmd):
        self._left = size
        self._cmd = cmd
        self._next = 0

    def more(self):
        lines = []
        length = 0
        while self._left > 0 and length < 65536:
            if self._cmd == "MLSD":
                line = "type=file;size=1;modify=20240131120000; generated %d.txt\r\n" % self._next
            else:
                line = "-rw-r--r--   1 bob  staff   1 Jan 31  2024 generated %d.txt\r\n" % self._next
            self._next += 1
            data = line.encode()[: self._left]
            lines.append(data)
            length += len(data)
            self._left -= len(data)
        return b"".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--login-folder", default="/")
    parser.add_argument("--no-mlsd", action="store_true")
    parser.add_argument("--stop-mid-retr", default="")
    parser.add_argument("--stop-how", choices=["die", "stall", "end", "drip"], default="die")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")

    class FileSystem(AbstractedFS):
        def open(self, filename, mode):
            file = super().open(filename, mode)
            if "r" in mode and args.stop_mid_retr and os.path.basename(filename) == args.stop_mid_retr:
                return HalfThenStop(file, args.stop_how)
            return file

    class Handler(FTPHandler):
        retr_size = None

        def on_login(self, username):
            self.fs.cwd = args.login_folder

        def respond(self, resp, logfun=logging.debug):
            if self.retr_size is not None and resp[:3] in ("125", "150"):
                resp = resp.rstrip(".") + " (%d bytes)." % self.retr_size
            super().respond(resp, logfun)

        def ftp_RETR(self, file):
            self.retr_size = os.path.getsize(file) if os.path.isfile(file) else None
            try:
                return super().ftp_RETR(file)
            finally:
                self.retr_size = None

        def overridden(self, path, name, cmd):
            """Sends the listing a file of the folder gives; false when it has none."""
            generated = os.path.join(path, ".listing-bytes")
            if os.path.isfile(generated):
                with open(generated) as size:
                    self.push_dtp_data(GeneratedListing(int(size.read()), cmd), isproducer=True, cmd=cmd)
                return True
            override = os.path.join(path, name)
            if not os.path.isfile(override):
                return False
            with open(override, "rb") as listing:
                self.push_dtp_data(listing.read(), cmd=cmd)
            return True

        def ftp_MLSD(self, path):
            return path if self.overridden(path, ".mlsd", "MLSD") else super().ftp_MLSD(path)

        def ftp_LIST(self, path):
            if not self.fs.isdir(path):
                return super().ftp_LIST(path)
            return path if self.overridden(path, ".list", "LIST") else super().ftp_LIST(path)

    Handler.abstracted_fs = FileSystem
    Handler.use_sendfile = False

    Handler.authorizer = authorizer
    Handler.banner = "quorvix test ftp ready"
    # A refused login is a test case, not an attack.
    Handler.auth_failed_timeout = 0.01
    if args.no_mlsd:
        Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}
    # Every command in server.log, for tests that look at what was sent.
    logging.basicConfig(stream=sys.stderr, level=logging.DEBUG, format="%(message)s")
    server = FTPServer(("127.0.0.1", args.port), Handler)
    server.serve_forever()


if __name__ == "__main__":
    main()
