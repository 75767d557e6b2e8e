"""The listening socket a test hands its server.

The test binds and listens on a loopback port of its choosing, keeps it, and
passes the socket on as descriptor 3 (as systemd does): nothing else can take
the port between the choice and the server's start.
"""
import socket


def inherited_socket():
    return socket.socket(fileno=3)
