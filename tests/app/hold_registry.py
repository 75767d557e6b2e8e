"""Holds a write transaction on registry.db, as another program saving at length would.

  hold_registry.py DB RELEASE_PATH

Prints "locked" once the transaction is open, keeps it until RELEASE_PATH
exists (at most 60 seconds), then rolls it back and prints "released".
"""
import os
import sqlite3
import sys
import time

db, release = sys.argv[1], sys.argv[2]
con = sqlite3.connect(db, isolation_level=None, timeout=10)
con.execute("BEGIN IMMEDIATE")
print("locked", flush=True)
deadline = time.monotonic() + 60
while not os.path.exists(release) and time.monotonic() < deadline:
    time.sleep(0.01)
con.execute("ROLLBACK")
con.close()
print("released", flush=True)
