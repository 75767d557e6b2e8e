"""FTP peer for the tests: pyftpdlib serving one user's folder on loopback.

The login folder is a subfolder of the served root (--login-folder), so that
paths relative to it and absolute ones differ; --no-mlsd makes the server
answer MLSD with 500, as servers that only know LIST do. A folder holding a
file ".mlsd" is listed by MLSD as that file says, so tests can serve names no
file system holds. --stop-mid-retr NAME stops the server after it has sent
the first half of the file NAME: it ends (--stop-how die), or hangs without a
word (--stop-how stall).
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
    """A file that reads as its first half, then stops the whole server."""

    def __init__(self, file, stall):
        self._file = file
        self._stall = stall
        self._half = os.fstat(file.fileno()).st_size // 2
        self.name = file.name
        self.closed = False

    def read(self, size=-1):
        if self._half <= 0:
            if self._stall:
                time.sleep(3600)
            os._exit(1)
        data = self._file.read(self._half)
        self._half = 0
        return data

    def close(self):
        self.closed = True
        self._file.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--login-folder", default="/")
    parser.add_argument("--no-mlsd", action="store_true")
    parser.add_argument("--stop-mid-retr", default="")
    parser.add_argument("--stop-how", choices=["die", "stall"], default="die")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")

    class FileSystem(AbstractedFS):
        def open(self, filename, mode):
            file = super().open(filename, mode)
            if "r" in mode and args.stop_mid_retr and os.path.basename(filename) == args.stop_mid_retr:
                return HalfThenStop(file, args.stop_how == "stall")
            return file

    class Handler(FTPHandler):
        def on_login(self, username):
            self.fs.cwd = args.login_folder

        def ftp_MLSD(self, path):
            override = os.path.join(path, ".mlsd")
            if not os.path.isfile(override):
                return super().ftp_MLSD(path)
            with open(override, "rb") as listing:
                self.push_dtp_data(listing.read(), cmd="MLSD")
            return path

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
