#!/usr/bin/env python3
"""A scripted telnet caller for the host tests.

    telnet_caller.py PORT USER PASSWORD KEY LINE [--hangup] [--log FILE]

Connects to 127.0.0.1:PORT, answers the BBS's telnet negotiation (terminal
type "ansi", window 80x25, nothing else) and its cursor position queries,
logs in, waits for the test menu, and types KEY and Enter to start a door.
Then it waits for the door's header and prompt and types LINE and Enter,
waits for the door's goodbye and for the menu to come back, and logs off.
With --hangup it closes the connection at the door's prompt instead and ends
there. With --last-words TEXT the caller types nothing at all: it waits for
TEXT (a regular expression: the door's last message, an error or the
inactivity line) and then for the menu, and fails unless TEXT stood on the
screen for at least 1.8 s before the BBS took the screen back. With --probe the door is tests/hosts/enigma_probe.sh: the caller waits
for its "PROBE DONE" (or, with --hangup, hangs up at "PROBE WAITING"). Exits 0 when every step was seen, 1 with the step that failed.
"""

import argparse
import re
import select
import socket
import sys
import time

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
TTYPE, NAWS = 24, 31


class Caller:
    def __init__(self, port, log, ttype="ansi"):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.sock.setblocking(False)
        self.seen = bytearray()  # what the caller's screen got, telnet removed
        self.mark = 0  # where the next wait starts looking
        self.pending = bytearray()  # an incomplete telnet command
        self.cpr_at = 0  # where the next cursor position query is looked for
        self.log = log
        self.ttype = ttype.encode()

    def send(self, data):
        self.sock.sendall(data)

    def _command(self, verb, opt):
        self.send(bytes([IAC, verb, opt]))

    def _feed(self, data):
        buf = self.pending + data
        self.pending = bytearray()
        i = 0
        while i < len(buf):
            b = buf[i]
            if b != IAC:
                self.seen.append(b)
                i += 1
                continue
            if i + 1 >= len(buf):
                self.pending = buf[i:]
                break
            verb = buf[i + 1]
            if verb == IAC:
                self.seen.append(IAC)
                i += 2
            elif verb in (DO, DONT, WILL, WONT):
                if i + 2 >= len(buf):
                    self.pending = buf[i:]
                    break
                opt = buf[i + 2]
                i += 3
                if verb == DO:
                    if opt == TTYPE:
                        self._command(WILL, TTYPE)
                    elif opt == NAWS:
                        self._command(WILL, NAWS)
                        self.send(bytes([IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE]))
                    else:
                        self._command(WONT, opt)
                elif verb == WILL:
                    # The server's echo and suppress-go-ahead are welcome.
                    self._command(DO if opt in (1, 3) else DONT, opt)
            elif verb == SB:
                end = buf.find(bytes([IAC, SE]), i)
                if end < 0:
                    self.pending = buf[i:]
                    break
                body = bytes(buf[i + 2:end])
                i = end + 2
                if body[:2] == bytes([TTYPE, 1]):  # SEND
                    self.send(bytes([IAC, SB, TTYPE, 0]) + self.ttype + bytes([IAC, SE]))
            else:
                i += 2
        # Cursor position queries: the cursor is at home for all of them.
        while True:
            at = self.seen.find(b"\x1b[6n", self.cpr_at)
            if at < 0:
                break
            self.cpr_at = at + 4
            self.send(b"\x1b[1;1R")

    def pump(self, timeout):
        ready, _, _ = select.select([self.sock], [], [], timeout)
        if not ready:
            return True
        try:
            data = self.sock.recv(65536)
        except (ConnectionResetError, BlockingIOError):
            return False
        if not data:
            return False
        if self.log:
            self.log.write(data)
            self.log.flush()
        self._feed(data)
        return True

    def wait_for(self, pattern, timeout=20):
        """Waits until PATTERN (bytes, a regular expression) shows after the
        last match; returns the match or None."""
        rx = re.compile(pattern, re.S)
        end = time.monotonic() + timeout
        while True:
            m = rx.search(bytes(self.seen), self.mark)
            if m:
                self.mark = m.end()
                return m
            left = end - time.monotonic()
            if left <= 0:
                return None
            if not self.pump(min(left, 0.2)):
                m = rx.search(bytes(self.seen), self.mark)
                if m:
                    self.mark = m.end()
                return m

    def quiet(self, seconds, timeout=10):
        """Waits until nothing has come for SECONDS."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            before = len(self.seen)
            if not self.pump(seconds) or len(self.seen) == before:
                return

    def type(self, text, delay=0.05, encoding="cp437"):
        for ch in text:
            self.send(ch.encode(encoding))
            time.sleep(delay)

    def close(self):
        self.sock.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("port", type=int)
    ap.add_argument("user")
    ap.add_argument("password")
    ap.add_argument("key")
    ap.add_argument("line")
    ap.add_argument("--hangup", action="store_true")
    ap.add_argument("--probe", action="store_true")
    ap.add_argument("--utf8", action="store_true",
                    help="a UTF-8 terminal: type \"xterm\", typing in UTF-8, and "
                    "the header's box and block glyphs must come as UTF-8")
    ap.add_argument("--header", default="wall of oneliners|your mark|V E L T O R",
                    help="a regular expression the header screen shows "
                    "(default: any of the demo's headers)")
    ap.add_argument("--last-words")
    ap.add_argument("--log")
    a = ap.parse_args()
    log = open(a.log, "wb") if a.log else None
    c = Caller(a.port, log, "xterm" if a.utf8 else "ansi")
    encoding = "utf-8" if a.utf8 else "cp437"

    def step(ok, what):
        if not ok:
            tail = bytes(c.seen[-300:]).decode("cp437", "replace")
            print(f"caller: {what} not seen; last output: {tail!r}")
            sys.exit(1)
        print(f"caller: {what}")

    # The login form is drawn once the terminal is identified; its fields
    # end with the cursor shown.
    step(c.wait_for(rb"Connected to", 15), "the banner")
    step(c.wait_for(rb"\x1b\[\?25h", 15), "the login form")
    c.quiet(0.7)
    c.type(a.user + "\r")
    time.sleep(0.3)
    c.type(a.password + "\r")
    step(c.wait_for(rb"VELTOR TEST MENU", 20), "the menu")
    time.sleep(0.5)
    c.type(a.key + "\r")
    if a.probe:
        if a.hangup:
            step(c.wait_for(rb"PROBE WAITING", 20), "the probe")
            c.sock.shutdown(socket.SHUT_RDWR)
            c.close()
            print("caller: hung up")
            return
        step(c.wait_for(rb"PROBE DONE", 20), "the probe")
        step(c.wait_for(rb"VELTOR TEST MENU", 20), "the menu again")
        c.type("G\r")
        c.wait_for(rb"$^", 3)
        c.close()
        return
    if a.last_words:
        step(c.wait_for(a.last_words.encode(), 30), "the door's last words")
        shown = time.monotonic()
        step(c.wait_for(rb"VELTOR TEST MENU", 20), "the menu again")
        stood = time.monotonic() - shown
        print(f"caller: the last words stood {stood * 1000:.0f} ms before the menu came back")
        if stood < 1.8:
            sys.exit(1)
        c.type("G\r")
        c.wait_for(rb"$^", 3)
        c.close()
        return
    start = c.mark
    step(c.wait_for(rb"to abort and return to BBS\.", 20), "the door's prompt")
    shown = bytes(c.seen[start:c.mark])
    missing = re.search(rb"\S+ not found!", shown)
    if missing:
        print(f"caller: no header: the door said {missing.group(0).decode('cp437')!r}")
        sys.exit(1)
    step(re.search(a.header.encode(), shown), "the door's header")
    if a.utf8:
        # CP437 bytes above 127 are no valid UTF-8: strict decoding fails.
        try:
            text = shown.decode("utf-8")
        except UnicodeDecodeError:
            text = ""
        step(re.search("[\u2500-\u259f]", text), "the header's box and block glyphs in UTF-8")
    time.sleep(0.3)
    if a.hangup:
        c.sock.shutdown(socket.SHUT_RDWR)
        c.close()
        print("caller: hung up")
        return
    c.type(a.line + "\r", delay=0.02, encoding=encoding)
    step(c.wait_for(rb"ack to ", 10), "the door's goodbye")
    step(c.wait_for(rb"VELTOR TEST MENU", 20), "the menu again")
    # The door's end line is for the BBS's log, never for the caller.
    if b"veltor: node" in c.seen:
        print("caller: the door's end line reached the caller")
        sys.exit(1)
    time.sleep(0.3)
    c.type("G\r")
    c.wait_for(rb"$^", 3)  # let the log-off run; the BBS closes the line
    c.close()


if __name__ == "__main__":
    main()
