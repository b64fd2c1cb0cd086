#!/usr/bin/env python3
"""A network deck for the tests: netdeck_client.py PORT RECORD_FILE

Connects to 127.0.0.1:PORT, sends each line of its standard input as it is,
appends every line it receives to RECORD_FILE, and prints "closed" and exits 0
when the program closes the connection."""
import socket
import sys
import threading


def forward_input(sock):
    for line in sys.stdin.buffer:
        try:
            sock.sendall(line)
        except OSError:
            return


def main():
    port, record = int(sys.argv[1]), sys.argv[2]
    sock = socket.create_connection(("127.0.0.1", port))
    threading.Thread(target=forward_input, args=(sock,), daemon=True).start()
    with open(record, "ab", buffering=0) as out, sock.makefile("rb") as incoming:
        try:
            for line in incoming:
                out.write(line)
        except ConnectionResetError:
            pass  # closed at once, without a goodbye
    print("closed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
