"""SMTP peer for the tests: aiosmtpd on a loopback port, recording what it sees.

Every AUTH attempt and every accepted message is appended as one JSON line to the
record file, written before the server replies, so a client that got its answer
finds the record already there.
"""
import argparse
import base64
import json
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

from listening import inherited_socket


class Recorder:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def write(self, record):
        line = json.dumps(record) + "\n"
        with self.lock, open(self.path, "a", encoding="utf-8") as out:
            out.write(line)
            out.flush()


def text(value):
    return value.decode("utf-8", "replace") if isinstance(value, bytes) else (value or "")


class Handler:
    def __init__(self, recorder, refused_rcpt, quit_reply):
        self.recorder = recorder
        self.refused_rcpt = refused_rcpt
        self.quit_reply = quit_reply

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.refused_rcpt and address == self.refused_rcpt:
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_QUIT(self, server, session, envelope):
        return self.quit_reply or "221 Bye"

    async def handle_DATA(self, server, session, envelope):
        login = text(getattr(session.auth_data, "login", b"")) if session.authenticated else ""
        self.recorder.write({
            "event": "message",
            "mail_from": envelope.mail_from,
            "rcpt_tos": list(envelope.rcpt_tos),
            "data": base64.b64encode(envelope.original_content or b"").decode("ascii"),
            "login": login,
        })
        return "250 Message accepted for delivery"


def make_authenticator(recorder, user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        accepted = (isinstance(auth_data, LoginPassword) and bool(user)
                    and text(auth_data.login) == user and text(auth_data.password) == password)
        login = text(auth_data.login) if isinstance(auth_data, LoginPassword) else ""
        recorder.write({"event": "auth", "mechanism": mechanism, "login": login, "accepted": accepted})
        return AuthResult(success=accepted, handled=False, auth_data=auth_data)
    return authenticate


class InheritedSocketController(Controller):
    """Serves on the socket the test handed over instead of binding one."""

    def __init__(self, listener, handler, **kwargs):
        super().__init__(handler, hostname="127.0.0.1", port=listener.getsockname()[1], **kwargs)
        self._listener = listener

    def _create_server(self):
        return self.loop.create_server(self._factory_invoker, sock=self._listener)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--refuse-rcpt", default="", help="answer RCPT TO for this address with 550")
    parser.add_argument("--quit-reply", default="", help="the reply to QUIT instead of 221")
    args = parser.parse_args()

    recorder = Recorder(args.record)
    # AUTH is offered on the plain connection: the client under test has no TLS.
    controller = InheritedSocketController(inherited_socket(), Handler(recorder, args.refuse_rcpt, args.quit_reply),
                                           authenticator=make_authenticator(recorder, args.user, args.password),
                                           auth_require_tls=False, auth_required=False)
    controller.start()
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main()
