"""Helpers the scene modules share."""


def inst(symbol, x=0, y=0, name=None, **more):
    d = {"symbol": symbol, "x": x, "y": y}
    if name:
        d["name"] = name
    d.update(more)
    return d


def soon(background, back=True):
    """A mode's scenery with a "coming soon" sign and a way back."""
    out = [inst(background), inst("soon_sign", 400, 260, name="soon_sign")]
    if back:
        out.append(inst("btn_back", 55, 55, name="btn_segera"))
    return out
