"""Local FTP server for the updater tests.

Usage: ftpserver.py ROOT USER PASSWORD [BYTES_PER_SECOND]
Listens on 127.0.0.1 at a free port and prints that port on the first line.
Ends when its standard input closes (the test is done or gone) or after two
minutes, whichever comes first.
"""
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password = sys.argv[1:4]
    limit = int(sys.argv[4]) if len(sys.argv) > 4 else 0

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.banner = "velsync test server"
    Handler.auth_failed_timeout = 0
    if limit > 0:
        class Throttled(ThrottledDTPHandler):
            write_limit = limit  # what the server sends
            ac_out_buffer_size = 1024
        Handler.dtp_handler = Throttled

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
