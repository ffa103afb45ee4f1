#!/usr/bin/env python3
"""Fills a program folder with realistic subjects for the performance runs.

    make_subjects.py VELMAR_CLI FOLDER COUNT [--distinct-names]

The folder is made by velmar-cli itself (its first start builds the four database files), then
COUNT subjects are added to IDE and Answer as the program stores them: a few hundred first
names, some 20,000 last names (--distinct-names: every first and last name different), groups
A to G, keyed answers 0 to 4 with 1 % left unanswered, and raw scores summed from them. The
same arguments always give the same folder. A folder already holding COUNT subjects is kept.
"""
import os
import random
import sqlite3
import subprocess
import sys

# Persian letters enough to make names that shape and sort like real ones.
ONSETS = ["ب", "پ", "ت", "ج", "چ", "خ", "د", "ر", "ز", "س", "ش", "ف", "ق", "ک", "گ", "ل", "م", "ن", "و", "ه", "ي"]
VOWELS = ["ا", "و", "ي", "", "ا", "ه"]
CODAS = ["", "ن", "ر", "م", "ز", "د", "ش", "ل"]
LAST_SUFFIXES = ["ي", "يان", "زاده", "پور", "نژاد", "ي", "ي"]
SEXES = ["مرد", "زن"]
MARITAL = ["مجرد", "متأهل", "مطلقه", "بيوه"]
EDUCATION = ["ديپلم", "کارداني", "کارشناسي", "کارشناسي ارشد", "دکتري", "سيکل"]
GROUPS = list("ABCDEFG")


def syllable(rng):
    return rng.choice(ONSETS) + rng.choice(VOWELS) + rng.choice(CODAS)


def unique_names(rng, count, syllables, suffixes):
    names, seen = [], set()
    while len(names) < count:
        name = "".join(syllable(rng) for _ in range(rng.choice(syllables))) + rng.choice(suffixes)
        if name not in seen:
            seen.add(name)
            names.append(name)
    return names


def numbered(base, i):
    # Every name different, still Persian: a pool name with the subject's number in Persian digits.
    return base + " " + str(i).translate(str.maketrans("0123456789", "۰۱۲۳۴۵۶۷۸۹"))


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    distinct = "--distinct-names" in sys.argv
    if len(args) != 3:
        sys.exit(__doc__)
    cli, folder, count = args[0], args[1], int(args[2])
    os.makedirs(folder, exist_ok=True)
    subprocess.run([cli, "--data", folder, "list"], check=True, stdout=subprocess.DEVNULL)
    db = sqlite3.connect(os.path.join(folder, "DBTARVO.mdb"), isolation_level=None)
    if db.execute("SELECT COUNT(*) FROM IDE").fetchone()[0] == count:
        return
    db.execute("PRAGMA synchronous=OFF")
    db.execute("BEGIN")
    db.execute("DELETE FROM IDE")
    db.execute("DELETE FROM Answer")

    rng = random.Random(20240615 + count + distinct)
    first_names = unique_names(rng, 300, [1, 2], [""])
    last_names = unique_names(rng, 20000, [2, 3], LAST_SUFFIXES)
    items = ",".join('"%d"' % i for i in range(1, 61))

    def rows():
        for i in range(1, count + 1):
            code = str(i)
            answers = ["" if rng.random() < 0.01 else str(rng.randint(0, 4)) for _ in range(60)]
            raw = [sum(int(a) for a in answers[f::5] if a) for f in range(5)]
            first, last = rng.choice(first_names), rng.choice(last_names)
            if distinct:
                first, last = numbered(first, i), numbered(last, i)
            year = rng.randint(1395, 1403)
            subject = (code, first, last, str(rng.randint(18, 70)), rng.choice(SEXES), rng.choice(MARITAL),
                       rng.choice(EDUCATION),
                       "%d/%02d/%02d" % (year, rng.randint(1, 12), rng.randint(1, 29)),
                       "%02d:%02d:%02d" % (rng.randint(8, 19), rng.randint(0, 59), rng.randint(0, 59)),
                       rng.choice(GROUPS), *[str(r) for r in raw], "")
            yield subject, (code, *answers)

    batch_subjects, batch_answers = [], []
    for subject, answer in rows():
        batch_subjects.append(subject)
        batch_answers.append(answer)
        if len(batch_subjects) == 10000:
            flush(db, items, batch_subjects, batch_answers)
    flush(db, items, batch_subjects, batch_answers)
    db.execute("COMMIT")
    db.execute("VACUUM")
    db.close()


def flush(db, items, subjects, answers):
    db.executemany('INSERT INTO IDE (Code, FName, LName, Sen, Jens, Taahol, Tahsil, Date, Time, "Group", '
                   'N, E, O, A, C, Tafsirr) VALUES (%s)' % ",".join("?" * 16), subjects)
    db.executemany("INSERT INTO Answer (Code, %s) VALUES (%s)" % (items, ",".join("?" * 61)), answers)
    subjects.clear()
    answers.clear()


if __name__ == "__main__":
    main()
