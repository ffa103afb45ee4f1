"""Reads an SPSS file back through PSPP and prints what a researcher would see, as JSON:
variable names, labels and print formats, value labels, and the rows (texts as they are,
numbers as numbers, dates as YYYY-MM-DD, system-missing as null)."""
import csv
import datetime
import json
import os
import subprocess
import sys
import tempfile

path = os.path.abspath(sys.argv[1])
work = tempfile.mkdtemp()
values = os.path.join(work, "values.csv")
subprocess.run(["pspp-convert", path, values], check=True)
syntax = os.path.join(work, "dictionary.sps")
with open(syntax, "w", encoding="utf-8") as f:
    f.write("GET FILE='%s'.\nDISPLAY DICTIONARY.\n" % path)
dictionary = os.path.join(work, "dictionary.csv")
# pspp also prints its output on the terminal.
subprocess.run(["pspp", "-O", "format=csv", "-o", dictionary, syntax], check=True, stdout=subprocess.DEVNULL)

# The dictionary's tables, each under a "Table: ..." line.
tables, table = {}, None
with open(dictionary, encoding="utf-8", newline="") as f:
    for row in csv.reader(f):
        if len(row) == 1 and row[0].startswith("Table: "):
            table = tables.setdefault(row[0][7:], [])
        elif row and table is not None:
            table.append(row)
variables = tables["Variables"]
columns = variables[0]
names, labels, formats, missing = [], {}, {}, {}
for row in variables[1:]:
    entry = dict(zip(columns, row))
    names.append(entry["Name"])
    labels[entry["Name"]] = entry["Label"]
    formats[entry["Name"]] = entry["Print Format"]
    missing[entry["Name"]] = entry["Missing Values"]
by_label = {label: name for name, label in labels.items()}
value_labels, current = {}, None
for row in tables.get("Value Labels", [])[1:]:
    if row[0]:
        current = by_label[row[0]]
    value_labels.setdefault(current, {})[str(int(float(row[1])))] = row[2]


def cell(name, text):
    if formats[name].startswith("A"):
        return text
    if not text.strip():
        return None
    if "DATE" in formats[name]:
        return datetime.datetime.strptime(text, "%m/%d/%Y").date().isoformat()
    return float(text)


with open(values, encoding="utf-8", newline="") as f:
    rows = list(csv.reader(f))
assert rows[0] == names, rows[0]
print(json.dumps({"names": names, "labels": labels, "formats": formats, "missing": missing,
                  "valueLabels": value_labels,
                  "rows": [[cell(n, t) for n, t in zip(names, r)] for r in rows[1:]]}, ensure_ascii=False))
