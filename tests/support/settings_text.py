"""The settings file (config.json) as the program writes it."""

import json
import os

# What the program's JSON writer escapes beyond what json.dumps does with
# ensure_ascii=False: the HTML-significant characters and the two line
# separators JavaScript does not take in a string. Other non-ASCII stays
# raw UTF-8.
_ESCAPED = {"<": "\\u003c", ">": "\\u003e", "&": "\\u0026", "\u2028": "\\u2028",
            "\u2029": "\\u2029"}


def settings_text(address):
    """The whole text of a settings file that holds address."""
    quoted = json.dumps(address, ensure_ascii=False)
    return '{\n  "server": ' + "".join(_ESCAPED.get(c, c) for c in quoted) + "\n}"


def read_settings(data_folder):
    """The text of config.json in the data folder; None when there is none."""
    try:
        with open(os.path.join(data_folder, "config.json"), encoding="utf-8",
                  newline="") as file:
            return file.read()
    except FileNotFoundError:
        return None


def write_settings(data_folder, text):
    """Writes config.json as given, making the data folder first."""
    os.makedirs(data_folder, exist_ok=True)
    with open(os.path.join(data_folder, "config.json"), "w", encoding="utf-8",
              newline="") as file:
        file.write(text)
