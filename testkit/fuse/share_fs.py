#!/usr/bin/python3
"""A stand-in for a network share, mounted with FUSE for the tests that list a real share.

  /slow     files whose lookups wait like a distant server's round trip; the listing does not
            (Wine stats every entry a few times while it lists a folder, on the listing's own
            thread, and those calls must stay quick, as a share's listing brings the attributes
            along): the first call for a file from another thread waits, once a listing
  /stuck    a folder whose listing, while blocked, does not answer until the test releases it (only
            a listing off a process's main thread waits: a folder dialog lists the folders it
            shows on the window's thread)
  /control  the test's channel: the file system is asked by looking up a name (no contents
            are read, so nothing is cached); a query answers with a file whose size is the value.
            It lists as empty.

Control names (a lookup of each does what it says and answers with an empty file):
  block, release          a listing of /stuck waits from now on / every waiting listing returns
  reset                   the counts go back to zero
  delay-<ms>              the wait of a lookup in /slow
Queries (the size of the file is the value):
  listings-waiting        listings of /stuck waiting now
  lookups                 lookups in /slow that waited, since the reset
  lookups-in-flight       of those, waiting now
  most-lookups-in-flight  the most that waited at once since the reset
  listing-process         the process (Linux id) of the listing of /stuck that has waited longest,
                          0 when none waits
A file read: /control/log holds what the file system saw of the listings of /stuck (who waited, who
returned, what failed), for a test that needs to say why something did not happen.

Usage: share_fs.py MOUNTPOINT [FILES]   (runs in the foreground until unmounted)
"""

import errno
import stat
import sys
import threading
import time
import traceback

import fusepy

def on_main_thread(thread):
    """True when `thread` is its process's first thread (a Linux thread id equal to its process's
    id). A program's windows live there, and so does a folder dialog, which lists every folder it
    shows; a program's Load lists on threads of its own."""
    try:
        with open("/proc/%d/status" % thread) as status:
            for line in status:
                if line.startswith("Tgid:"):
                    return int(line.split()[1]) == thread
    except OSError:
        pass
    return False


def process_of(thread):
    """The process of a Linux thread, and that process's name, or (0, "?") when it is gone."""
    try:
        with open("/proc/%d/status" % thread) as status:
            tgid = next(int(line.split()[1]) for line in status if line.startswith("Tgid:"))
        with open("/proc/%d/comm" % tgid) as comm:
            return tgid, comm.read().strip()
    except (OSError, StopIteration, ValueError):
        return 0, "?"


class ShareFs(fusepy.Operations):
    use_ns = True

    def __init__(self, files):
        self.lock = threading.Lock()
        self.now = time.time_ns()
        self.slow = ["plik%04d.dat" % i for i in range(files)]
        self.slow_sizes = {name: 100 * (i + 1) for i, name in enumerate(self.slow)}
        self.stuck = ["plik%04d.dat" % i for i in range(20)]
        self.delay = 0.020
        # The thread that last listed /slow, and the files looked up since.
        self.lister = None
        self.looked_up = set()
        self.released = threading.Condition(self.lock)
        self.blocked = False
        self.release_round = 0
        self.listings_waiting = 0
        # Each waiting listing of /stuck: its thread -> (its process, the process's name, since).
        self.waiting = {}
        self.log_lines = []
        self.lookups = 0
        self.in_flight = 0
        self.most_in_flight = 0

    def log(self, text):
        """Keeps a line for /control/log (the last 200) and writes it to the mount's log. Called with
        the lock held."""
        line = "%.3f %s" % (time.monotonic(), text)
        self.log_lines = self.log_lines[-199:] + [line]
        print(line, file=sys.stderr, flush=True)

    def log_text(self):
        with self.lock:
            return ("\n".join(self.log_lines) + "\n").encode()

    # --- attributes -----------------------------------------------------------------------
    def folder(self):
        t = self.now
        return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2, "st_size": 0,
                "st_atime": t, "st_mtime": t, "st_ctime": t}

    def file(self, size):
        t = self.now
        return {"st_mode": stat.S_IFREG | 0o644, "st_nlink": 1, "st_size": size,
                "st_atime": t, "st_mtime": t, "st_ctime": t}

    def getattr(self, path, fh=None):
        if path in ("/", "/slow", "/stuck", "/control"):
            return self.folder()
        folder, _, name = path.rpartition("/")
        if path == "/control/log":
            return self.file(len(self.log_text()))
        if folder == "/control":
            return self.file(self.control(name))
        if folder == "/stuck" and name in self.stuck:
            return self.file(1024)
        if folder == "/slow" and name in self.slow_sizes:
            self.lookup(name)
            return self.file(self.slow_sizes[name])
        raise fusepy.FuseOSError(errno.ENOENT)

    def lookup(self, name):
        caller = fusepy.fuse_get_context()[2]  # the calling thread
        with self.lock:
            # The listing's own calls answer at once (it re-reads an entry now and then, at the
            # end of a batch). The first call of a lookup is its round trip; its further calls
            # come over the same connection and answer at once.
            if caller == self.lister or name in self.looked_up:
                return
            self.looked_up.add(name)
            self.lookups += 1
            self.in_flight += 1
            self.most_in_flight = max(self.most_in_flight, self.in_flight)
            delay = self.delay
        try:
            time.sleep(delay)
        finally:
            with self.lock:
                self.in_flight -= 1

    def control(self, name):
        with self.lock:
            if name == "block":
                self.blocked = True
                self.log("blocked")
            elif name == "release":
                self.log("released (%d waiting)" % self.listings_waiting)
                self.blocked = False
                self.release_round += 1
                self.released.notify_all()
            elif name == "reset":
                self.lookups = 0
                self.most_in_flight = self.in_flight
            elif name.startswith("delay-") and name[6:].isdigit():
                self.delay = int(name[6:]) / 1000.0
            elif name == "listings-waiting":
                return self.listings_waiting
            elif name == "lookups":
                return self.lookups
            elif name == "lookups-in-flight":
                return self.in_flight
            elif name == "most-lookups-in-flight":
                return self.most_in_flight
            elif name == "listing-process":
                waiting = sorted(self.waiting.values(), key=lambda listing: listing[2])
                return waiting[0][0] if waiting else 0
            else:
                raise fusepy.FuseOSError(errno.ENOENT)
        return 0

    # --- listings -------------------------------------------------------------------------
    def readdir(self, path, fh):
        if path == "/":
            return [".", "..", "slow", "stuck", "control"]
        if path == "/control":
            # Listed empty: a listing stats what it lists (the folder dialog lists every folder
            # it shows), and a control name acts when it is looked up.
            return [".", ".."]
        if path == "/slow":
            with self.lock:
                self.lister = fusepy.fuse_get_context()[2]
                self.looked_up.clear()
            return [".", ".."] + self.slow
        if path == "/stuck":
            caller = fusepy.fuse_get_context()[2]
            with self.lock:
                if self.blocked and not on_main_thread(caller):
                    process, name = process_of(caller)
                    self.log("listing of /stuck waits: thread %d of process %d (%s)"
                             % (caller, process, name))
                    self.listings_waiting += 1
                    self.waiting[caller] = (process, name, time.monotonic())
                    round_ = self.release_round
                    # Whatever ends the wait, the counts say it: a listing that left is not
                    # reported as waiting.
                    try:
                        while self.release_round == round_:
                            self.released.wait()
                    except BaseException:
                        self.log("listing by thread %d failed: %s"
                                 % (caller, traceback.format_exc().replace("\n", " | ")))
                        raise
                    finally:
                        self.listings_waiting -= 1
                        del self.waiting[caller]
                    self.log("listing by thread %d returns" % caller)
                elif self.blocked:
                    self.log("listing of /stuck by the main thread %d of process %d (%s) answers"
                             % ((caller,) + process_of(caller)))
            return [".", ".."] + self.stuck
        raise fusepy.FuseOSError(errno.ENOENT)

    # --- contents (a file reads as zeros; /control/log as the log) --------------------------
    def open(self, path, flags):
        self.getattr(path)
        return 0

    def read(self, path, size, offset, fh):
        if path == "/control/log":
            return self.log_text()[offset:offset + size]
        length = self.getattr(path)["st_size"]
        return b"\0" * max(0, min(size, length - offset))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    files = int(sys.argv[2]) if len(sys.argv) == 3 else 500
    # No attribute or name is cached by the kernel: every stat reaches the file system, as every
    # lookup on a share reaches the server.
    fusepy.FUSE(ShareFs(files), sys.argv[1], foreground=True, nothreads=False, ro=True,
                attr_timeout=0, entry_timeout=0, negative_timeout=0, fsname="spisator-share")


if __name__ == "__main__":
    main()
