#!/usr/bin/env python3
"""A reliability check of restores beside writers, run by hand (it takes a minute or two):

    tools/restore-stress.py build/bin/velmar-cli [--restores 960] [--writers 2] [--folder DIR]

In a scratch data folder, writer loops register subjects through velmar-cli while another
velmar-cli restores one backup again and again. Every writer's exit status, stderr and printed
code is kept. It fails (status 1) when an acknowledged registration is neither in the final
subjects file nor in a copy a restore kept in Back/, when a message calls the file damaged, when a
failure is reported for a registration the files hold, or when a restore fails; it prints the
failures by their messages.
"""
import argparse
import collections
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

REGISTRATION = ["register", "--first", "رضا", "--last", "کريمي", "--sex", "زن", "--age", "40",
                "--marital", "مجرد", "--education", "ديپلم", "--group", "C",
                "--date", "1403/01/06", "--time", "09:05:07"]
DAMAGED = "آسيب ديده"
STORED_BUT = "ثبت شد ولي"
UNCONFIRMED = "معلوم نشد"


def codes_in(path):
    try:
        db = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=30)
        try:
            return {row[0] for row in db.execute("SELECT Code FROM IDE")}
        finally:
            db.close()
    except sqlite3.Error as error:
        print("cannot read %s: %s" % (path, error), file=sys.stderr)
        return set()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("cli")
    parser.add_argument("--restores", type=int, default=960)
    parser.add_argument("--writers", type=int, default=2)
    parser.add_argument("--folder", help="the scratch folder (default: a new temporary one)")
    args = parser.parse_args()

    work = args.folder or tempfile.mkdtemp(prefix="velmar-restore-stress-")
    data = os.path.join(work, "data")
    if os.path.exists(data):
        shutil.rmtree(data)
    env = dict(os.environ, LANG="C.UTF-8", QT_QPA_PLATFORM="offscreen")

    def cli(arguments):
        return subprocess.run([args.cli, "--data", data] + arguments, capture_output=True, text=True, env=env)

    first = cli(REGISTRATION + ["--code", "1"])
    assert first.returncode == 0, first.stderr
    backup = os.path.join(work, "backup.mdbB")
    made = cli(["backup", backup])
    assert made.returncode == 0, made.stderr

    stop = threading.Event()
    results = collections.defaultdict(list)  # writer: (code, status, stdout, stderr) per registration

    def writer(w):
        i = 0
        while not stop.is_set():
            i += 1
            code = str((w + 1) * 1000000 + i)
            r = cli(REGISTRATION + ["--code", code])
            results[w].append((code, r.returncode, r.stdout.strip(), r.stderr))

    threads = [threading.Thread(target=writer, args=(w,)) for w in range(args.writers)]
    for t in threads:
        t.start()
    started = time.monotonic()
    restore_failures = []
    for _ in range(args.restores):
        r = cli(["restore", backup, "--yes"])
        if r.returncode != 0:
            restore_failures.append("status %d: %s" % (r.returncode, r.stderr.strip()))
    stop.set()
    for t in threads:
        t.join()
    elapsed = time.monotonic() - started

    found = codes_in(os.path.join(data, "DBTARVO.mdb"))
    back = os.path.join(data, "Back")
    kept = [os.path.join(back, name) for name in os.listdir(back)] if os.path.isdir(back) else []
    for path in kept:
        found |= codes_in(path)

    everything = [row for w in sorted(results) for row in results[w]]
    acknowledged = [row for row in everything if row[1] == 0]
    failed = [row for row in everything if row[1] != 0]
    lost = [code for code, _, out, _ in acknowledged if code not in found or out != code]
    damaged = [row for row in everything if DAMAGED in row[3]]
    untrue = [row for row in failed if row[0] in found and UNCONFIRMED not in row[3]]
    stored_but = [row for row in acknowledged if STORED_BUT in row[3]]

    print("folder %s, %.0f s" % (work, elapsed))
    print("restores: %d, failed %d, %d kept copies" % (args.restores, len(restore_failures), len(kept)))
    print("registrations: %d, acknowledged %d (of which «%s» %d), failed %d"
          % (len(everything), len(acknowledged), STORED_BUT, len(stored_but), len(failed)))
    print("acknowledged but lost: %d %s" % (len(lost), lost[:10]))
    print("messages calling the file damaged: %d" % len(damaged))
    print("failures whose registration the files hold: %d" % len(untrue))
    kinds = collections.Counter((status, " | ".join(err.splitlines())[:300]) for _, status, _, err in failed)
    for (status, text), count in kinds.most_common():
        print("  %5d × status %d: %s" % (count, status, text))
    for text in restore_failures[:5]:
        print("  restore failed, %s" % text)
    return 1 if lost or damaged or untrue or restore_failures else 0


if __name__ == "__main__":
    sys.exit(main())
