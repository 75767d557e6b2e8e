"""An outside tool working on registry.db with nothing but the documented schema.

  registry_tool.py write DB   creates a small hive the way another program would
  registry_tool.py dump DB    prints every value as "path|name|type|hex of data"
"""
import sqlite3
import struct
import sys

SCHEMA = r"""
CREATE TABLE IF NOT EXISTS reg_key (
  path   TEXT PRIMARY KEY COLLATE NOCASE,
  parent TEXT NOT NULL COLLATE NOCASE,
  name   TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS reg_key_parent ON reg_key(parent);
CREATE TABLE IF NOT EXISTS reg_value (
  key_path TEXT NOT NULL COLLATE NOCASE,
  name     TEXT NOT NULL COLLATE NOCASE,
  type     INTEGER NOT NULL,
  data     BLOB NOT NULL,
  PRIMARY KEY (key_path, name)
);
"""


def write(db):
    con = sqlite3.connect(db)
    con.executescript(SCHEMA)
    jobs = "SOFTWARE\\Tarnovell\\Quorvix\\Jobs"
    paths = ["SOFTWARE", "SOFTWARE\\Tarnovell", "SOFTWARE\\Tarnovell\\Quorvix", jobs,
             jobs + "\\QQQQ", jobs + "\\bbbb", jobs + "\\AAAA"]
    for path in paths:
        parent, _, name = path.rpartition("\\")
        con.execute("INSERT INTO reg_key VALUES (?, ?, ?)", (path, parent, name))
    values = [
        (jobs + "\\AAAA", "data1", 3, bytes(range(256))),
        (jobs + "\\AAAA", "Title", 1, "Größe"),           # stored as TEXT, as Python does
        (jobs + "\\AAAA", "Count", 4, struct.pack("<I", 4000000000)),
        (jobs + "\\bbbb", "Empty", 3, b""),
    ]
    con.executemany("INSERT INTO reg_value VALUES (?, ?, ?, ?)", values)
    con.commit()
    con.close()


def dump(db):
    con = sqlite3.connect(db)
    for path, name, kind, data in con.execute(
            "SELECT key_path, name, type, data FROM reg_value ORDER BY key_path, name"):
        if isinstance(data, str):
            data = data.encode()
        print(f"{path}|{name}|{kind}|{data.hex()}")
    con.close()


if __name__ == "__main__":
    {"write": write, "dump": dump}[sys.argv[1]](sys.argv[2])
