"""Experiment keys as Python values, turned into the ``key=value`` texts of ``--set``."""

import numbers

__all__ = ["settings_of"]

# TOML basic strings escape these by name; other control characters as \uXXXX.
_NAMED_ESCAPES = {'"': '\\"', "\\": "\\\\", "\b": "\\b", "\t": "\\t", "\n": "\\n",
                  "\f": "\\f", "\r": "\\r"}


def _toml_string(text):
    out = []
    for character in text:
        if character in _NAMED_ESCAPES:
            out.append(_NAMED_ESCAPES[character])
        elif ord(character) < 0x20 or ord(character) == 0x7F:
            out.append("\\u%04X" % ord(character))
        else:
            out.append(character)
    return '"' + "".join(out) + '"'


def _toml_value(key, value):
    # bool is a whole number to Python, but no key takes one.
    if isinstance(value, bool):
        raise TypeError(f"{key}: expected a number, a string or a sequence, not a bool")
    if isinstance(value, numbers.Integral):
        return str(int(value))
    if isinstance(value, numbers.Real):
        # repr reads back to the same double.
        return repr(float(value))
    if isinstance(value, str):
        return _toml_string(value)
    if isinstance(value, (tuple, list)):
        return "[" + ", ".join(_toml_value(key, element) for element in value) + "]"
    raise TypeError(f"{key}: expected a number, a string or a sequence, not "
                    f"{type(value).__name__}")


def settings_of(keys):
    """The ``key=value`` texts that state ``keys`` (a dict) as ``--set`` takes them.

    Whole numbers and floats are written so that they read back exactly, strings as TOML
    strings, tuples and lists as TOML arrays. A value of None leaves its key unstated (the
    key's default applies). A bool, or a value of any other type, raises TypeError naming
    the key. Whether the key exists and the value fits it is the loader's to say.
    """
    return [f"{key}={_toml_value(key, value)}" for key, value in keys.items()
            if value is not None]
