"""The popit mode's screens in the scene layout: "menupop" .. "menupop4" and "pop1" .. "pop20".

make_scene.py asks screen(label) for the instances of each of these labels; an
interstitial slot the screen owns is appended there.
"""
from scene_common import inst, soon


def screen(label):
    """The instances placed on the screen, beneath anything code builds."""
    return soon("bg_pop", back=label != "m_js3")
