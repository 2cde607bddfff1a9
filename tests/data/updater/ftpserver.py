"""Local FTP server for the updater tests, honest or hostile per file.

Usage: ftpserver.py ROOT USER PASSWORD [options]

  --pace NAME:CHUNK:INTERVAL_MS  send NAME's bytes CHUNK at a time, one chunk
                                 every INTERVAL_MS; INTERVAL_MS -1 sends one
                                 chunk and then nothing, without closing
  --endless NAME:SIZE            SIZE answers SIZE, RETR streams without end
                                 (NAME must exist under ROOT; its bytes are
                                 not sent)

NAME is the file's path as the client asks for it (backslashes and all). Any
option may be repeated. Listens on 127.0.0.1 at a free port and prints that
port on the first line. Ends when its standard input closes (the test is done
or gone) or after two minutes, whichever comes first.
"""
import argparse
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


class EndlessProducer:
    chunk = b"E" * 65536

    def more(self):
        return self.chunk


class PacedDTPHandler(DTPHandler):
    """Sends CHUNK bytes per INTERVAL when the command channel asks for it."""

    def __init__(self, sock, cmd_channel):
        super().__init__(sock, cmd_channel)
        self._resume = None

    def use_sendfile(self):
        return False

    def send(self, data):
        pace = getattr(self.cmd_channel, "pace", None)
        if pace is None:
            return super().send(data)
        chunk, interval = pace
        sent = super().send(data[:chunk])
        # Leave the loop until the next chunk is due (or for good).
        self.del_channel()
        if interval >= 0:
            self._resume = self.ioloop.call_later(interval / 1000.0, self._wake, _errback=self.handle_error)
        return sent

    def _wake(self):
        if not self._closed:
            self.add_channel(events=self.ioloop.WRITE)

    def close(self):
        if self._resume is not None and not self._resume.cancelled:
            self._resume.cancel()
        super().close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("user")
    parser.add_argument("password")
    parser.add_argument("--pace", action="append", default=[])
    parser.add_argument("--endless", action="append", default=[])
    args = parser.parse_args()

    paces = {}
    for p in args.pace:
        name, chunk, interval = p.rsplit(":", 2)
        paces[name] = (int(chunk), int(interval))
    endless = {}
    for e in args.endless:
        name, size = e.rsplit(":", 1)
        endless[name] = int(size)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elr")

    class Handler(FTPHandler):
        pace = None

        def asked(self, path):
            return os.path.relpath(path, self.fs.root)

        def ftp_SIZE(self, path):
            name = self.asked(path)
            if name in endless:
                self.respond("213 %d" % endless[name])
                return
            return super().ftp_SIZE(path)

        def ftp_RETR(self, file):
            name = self.asked(file)
            self.pace = paces.get(name)
            if name in endless:
                self.push_dtp_data(EndlessProducer(), isproducer=True, cmd="RETR")
                return file
            return super().ftp_RETR(file)

    Handler.authorizer = authorizer
    Handler.banner = "velsync test server"
    Handler.auth_failed_timeout = 0
    Handler.dtp_handler = PacedDTPHandler

    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.socket.getsockname()[1], flush=True)

    def stop_on_eof():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=stop_on_eof, daemon=True).start()
    threading.Timer(120, lambda: os._exit(0)).start()
    server.serve_forever(timeout=0.05, handle_exit=False)


if __name__ == "__main__":
    main()
