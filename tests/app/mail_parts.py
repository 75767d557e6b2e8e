"""Reads one message from stdin with Python's own parser and prints, as JSON,
its top-level headers and each leaf part's headers, file name and content."""
import base64
import email
import email.policy
import json
import sys

message = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)
parts = []
for part in message.walk():
    if part.is_multipart():
        continue
    parts.append({
        "headers": [[name, str(value)] for name, value in part.items()] if part is not message else [],
        "filename": part.get_filename(),
        "content": base64.b64encode(part.get_payload(decode=True) or b"").decode("ascii"),
    })
print(json.dumps({"headers": [[name, str(value)] for name, value in message.items()], "parts": parts}))
