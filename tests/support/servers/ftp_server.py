"""FTP peer for the tests: pyftpdlib serving one user's folder on loopback.

The login folder is a subfolder of the served root (--login-folder), so that
paths relative to it and absolute ones differ; --no-mlsd makes the server
answer MLSD with 500, as servers that only know LIST do.
"""
import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--login-folder", default="/")
    parser.add_argument("--no-mlsd", action="store_true")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")

    class Handler(FTPHandler):
        def on_login(self, username):
            self.fs.cwd = args.login_folder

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
