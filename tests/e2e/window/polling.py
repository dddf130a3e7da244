"""How the end-to-end checks wait for something outside their own process: they look again after
a short pause until it holds or their limit passes. The pause follows the run's time scale
(KES_TIME_SCALE), as the program's own waits do, so that a run scaled to go fast also looks often."""
import os
import time


def scale():
    try:
        value = float(os.environ.get("KES_TIME_SCALE", "1"))
    except ValueError:
        return 1.0
    return value if 0 < value <= 1000 else 1.0


def pause(seconds):
    """The pause between two looks: `seconds` at the real scale, never less than a millisecond."""
    time.sleep(max(seconds * scale(), 0.001))
