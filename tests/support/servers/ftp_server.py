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
the rest one byte every 10 ms (drip). --cut-stor-after N spoils every
upload after its first N bytes: the rest is read and dropped and the transfer
ends with 226 (--cut-how short), the reply is 552 (quota), the data connection
is reset (reset), or the server ends (die). --refuse-dot-names refuses to store
names that start with ".", --refuse-rename refuses every RNTO, and
--stor-bytes-per-second N takes uploads at that pace, in tenths of a second,
through a small receive buffer. --cwd-level-by-level refuses a CWD to a path
of more than one folder ("/" alone is taken), as some servers do.
"""
import argparse
import errno
import logging
import os
import socket
import struct
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import ActiveDTP, DTPHandler, FTPHandler, PassiveDTP
from pyftpdlib.servers import FTPServer

from listening import inherited_socket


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


class CutAfter:
    """A file being stored that keeps only its first bytes, then does what --cut-how says."""

    def __init__(self, file, limit, how):
        self._file = file
        self._left = limit
        self._how = how
        self.name = file.name
        self.closed = False

    def write(self, data):
        kept = data[: self._left]
        self._file.write(kept)
        self._left -= len(kept)
        if self._left > 0 or self._how == "short":
            return
        self._file.flush()
        if self._how == "die":
            os._exit(1)
        raise OSError(errno.EDQUOT, "quota")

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
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--login-folder", default="/")
    parser.add_argument("--no-mlsd", action="store_true")
    parser.add_argument("--stop-mid-retr", default="")
    parser.add_argument("--stop-how", choices=["die", "stall", "end", "drip"], default="die")
    parser.add_argument("--cut-stor-after", type=int, default=0)
    parser.add_argument("--cut-how", choices=["short", "quota", "reset", "die"], default="short")
    parser.add_argument("--refuse-dot-names", action="store_true")
    parser.add_argument("--refuse-rename", action="store_true")
    parser.add_argument("--stor-bytes-per-second", type=int, default=0)
    parser.add_argument("--cwd-level-by-level", action="store_true")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")

    class FileSystem(AbstractedFS):
        def open(self, filename, mode):
            file = super().open(filename, mode)
            if "r" in mode and args.stop_mid_retr and os.path.basename(filename) == args.stop_mid_retr:
                return HalfThenStop(file, args.stop_how)
            if "w" in mode and args.cut_stor_after:
                return CutAfter(file, args.cut_stor_after, args.cut_how)
            return file

    class DataHandler(DTPHandler):
        def recv(self, size):
            if not args.stor_bytes_per_second:
                return super().recv(size)
            # Blocks the whole server: the tests upload one file at a time.
            time.sleep(0.1)
            return super().recv(max(1, args.stor_bytes_per_second // 10))

        def handle_error(self):
            if args.cut_how == "reset" and self.receive:
                self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self._resp = ("426 Connection reset; transfer aborted.", logging.debug)
                self.close()
            elif args.cut_how == "quota" and self.receive:
                self._resp = ("552 Exceeded storage allocation.", logging.debug)
                self.close()
            else:
                super().handle_error()

    def small_window(dtp):
        """The data connections of dtp, with little waiting unread on the server."""

        class SmallWindow(dtp):
            def create_socket(self, family, type):
                super().create_socket(family, type)
                if args.stor_bytes_per_second:
                    # Set before connecting; accepted connections inherit it.
                    self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)

        return SmallWindow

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

        def ftp_STOR(self, file, mode="w"):
            if args.refuse_dot_names and os.path.basename(file).startswith("."):
                self.respond("553 Names starting with a dot are not allowed.")
                return None
            return super().ftp_STOR(file, mode)

        def pre_process_command(self, line, cmd, arg):
            if args.cwd_level_by_level and cmd == "CWD" and arg and arg != "/" and "/" in arg:
                self.logline("<- %s" % line)
                self.respond("550 One folder at a time.")
                return None
            return super().pre_process_command(line, cmd, arg)

        def ftp_RNTO(self, path):
            if args.refuse_rename:
                self._rnfr = None
                self.respond("550 Renaming is not allowed.")
                return None
            return super().ftp_RNTO(path)

        def ftp_MLSD(self, path):
            return path if self.overridden(path, ".mlsd", "MLSD") else super().ftp_MLSD(path)

        def ftp_LIST(self, path):
            if not self.fs.isdir(path):
                return super().ftp_LIST(path)
            return path if self.overridden(path, ".list", "LIST") else super().ftp_LIST(path)

    Handler.abstracted_fs = FileSystem
    Handler.dtp_handler = DataHandler
    Handler.passive_dtp = small_window(PassiveDTP)
    Handler.active_dtp = small_window(ActiveDTP)
    Handler.use_sendfile = False

    Handler.authorizer = authorizer
    Handler.banner = "quorvix test ftp ready"
    # A refused login is a test case, not an attack.
    Handler.auth_failed_timeout = 0.01
    if args.no_mlsd:
        Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}
    # Every command in server.log, for tests that look at what was sent.
    logging.basicConfig(stream=sys.stderr, level=logging.DEBUG, format="%(message)s")
    server = FTPServer(inherited_socket(), Handler)
    server.serve_forever()


if __name__ == "__main__":
    main()
