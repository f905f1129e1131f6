"""Helpers the scene modules share."""


def inst(symbol, x=0, y=0, name=None, **more):
    d = {"symbol": symbol, "x": x, "y": y}
    if name:
        d["name"] = name
    d.update(more)
    return d
