"""Reads a Stata file back through pandas and prints it as read_sav.py does; value labels as
pandas applies them to the values present, and the label sets as the file holds them."""
import json
import sys

import pandas as pd

path = sys.argv[1]
reader = pd.io.stata.StataReader(path)
raw = reader.read(convert_categoricals=False)
reader = pd.io.stata.StataReader(path)
labels = reader.variable_labels()
label_sets = {name: {str(code): text for code, text in codes.items()} for name, codes in reader.value_labels().items()}
labelled = pd.read_stata(path)


def cell(value):
    if isinstance(value, pd.Timestamp):
        return value.date().isoformat()
    if isinstance(value, str):
        return value
    return None if pd.isna(value) else float(value)


value_labels = {}
for name in labelled.columns:
    if isinstance(labelled[name].dtype, pd.CategoricalDtype):
        value_labels[name] = {str(int(code)): text for code, text in zip(raw[name], labelled[name])
                              if not pd.isna(code)}
print(json.dumps({"names": list(raw.columns), "labels": labels, "types": [str(t) for t in reader.dtyplist],
                  "valueLabels": value_labels, "labelSets": label_sets,
                  "rows": [[cell(v) for v in row] for row in raw.itertuples(index=False)]}, ensure_ascii=False))
