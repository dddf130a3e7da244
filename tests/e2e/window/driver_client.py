"""A client of the test driver that test-hook builds of the library carry (app/test_driver/
test_driver.h): one JSON object per line each way over a TCP connection to 127.0.0.1. Each call
sends one request and reads its one answer; an answer with "ok" false raises DriverError (an
AssertionError, so a road reports it as a failed step)."""
import json
import socket
import time
from polling import pause

# Slack on top of a wait's own limit before the answer counts as lost.
ANSWER_SLACK = 15


class DriverError(AssertionError):
    def __init__(self, request, answer):
        self.request = request
        self.answer = answer
        super().__init__(f"{request.get('cmd')} {_brief(request)}: {answer.get('error', answer)}")


def wait_for(what, probe, limit):
    """Polls probe() until it answers something true, which it answers; AssertionError after
    `limit` seconds."""
    end = time.monotonic() + limit
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"not seen within {limit:.0f} s: {what}")
        pause(0.1)


def _brief(request):
    return " ".join(f"{k}={v!r}" for k, v in request.items() if k not in ("cmd", "id"))


def read_port_file(path, alive, limit):
    """The port a driver wrote to `path` once listening; `alive()` false ends the wait early."""
    end = time.monotonic() + limit
    while True:
        try:
            with open(path) as f:
                text = f.read()
            if text.endswith("\n"):
                return int(text)
        except FileNotFoundError:
            pass
        if not alive():
            raise AssertionError("the program ended before its test driver listened")
        if time.monotonic() > end:
            raise AssertionError(f"no test driver port in {path} within {limit} s")
        pause(0.05)


class Driver:
    def __init__(self, port, limit=10):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=limit)
        self.reader = self.sock.makefile("rb")
        self.next_id = 0

    def close_connection(self):
        try:
            self.reader.close()
            self.sock.close()
        except OSError:
            pass

    # ---- the protocol
    def ask(self, cmd, answer_limit=ANSWER_SLACK, **args):
        """Sends a request; answers the answer as it is, "ok" true or false."""
        self.next_id += 1
        request = {"cmd": cmd, "id": self.next_id, **{k: v for k, v in args.items() if v is not None}}
        self.sock.settimeout(answer_limit)
        try:
            self.sock.sendall(json.dumps(request, ensure_ascii=False).encode() + b"\n")
            line = self.reader.readline()
        except (OSError, socket.timeout) as e:
            raise AssertionError(f"the test driver did not answer {cmd}: {e}")
        if not line:
            raise AssertionError(f"the test driver's connection ended during {cmd}")
        answer = json.loads(line)
        if answer.get("id") != request["id"]:
            raise AssertionError(f"an answer out of order: {answer}")
        return answer

    def call(self, cmd, answer_limit=ANSWER_SLACK, **args):
        """Sends a request; answers its answer, or raises DriverError when it failed."""
        answer = self.ask(cmd, answer_limit, **args)
        if not answer.get("ok"):
            raise DriverError({"cmd": cmd, **args}, answer)
        return answer

    def hello(self):
        return self.call("hello")

    def find(self, name, under=None):
        return self.call("find", name=name, under=under)

    def items(self, under=None):
        return self.call("items", under=under)["items"]

    def texts(self):
        """The texts of every shown item, in tree order (for a failure's report)."""
        return [i["text"] for i in self.items() if i.get("text")]

    def press(self, name, under=None):
        return self.call("press", name=name, under=under)

    def type(self, name, text, replace=False):
        return self.call("type", name=name, text=text, replace=replace or None).get("text")

    def key(self, keys):
        return self.call("key", keys=keys)

    def scroll(self, name, dy, dx=0):
        return self.call("scroll", name=name, dy=dy, dx=dx or None)

    def get(self, name, prop, under=None):
        return self.call("get", name=name, under=under, property=prop)["value"]

    def shown(self, name, under=None):
        return self.get(name, "@shown", under)

    def text(self, name, under=None):
        return self.get(name, "text", under)

    def wait(self, name, prop, value=None, one_of=None, limit=20, under=None):
        """Waits in the program until the property has the value (or one of `one_of`)."""
        args = {"name": name, "under": under, "property": prop, "timeout_ms": int(limit * 1000)}
        if one_of is not None:
            args["one_of"] = list(one_of)
        else:
            args["value"] = value
        return self.call("wait", answer_limit=limit + ANSWER_SLACK, **args)["value"]

    def wait_shown(self, name, limit=20, under=None):
        self.wait(name, "@shown", True, limit=limit, under=under)

    def wait_gone(self, name, limit=20):
        self.wait(name, "@shown", False, limit=limit)

    def wait_text(self, name, text, limit=20, under=None):
        self.wait(name, "text", text, limit=limit, under=under)

    def grab(self, path):
        return self.call("grab", path=path)

    def close_window(self):
        return self.call("close")

    # ---- built on the protocol
    def scroll_into_view(self, name, view, limit=20):
        """Turns the wheel over `view` a notch at a time, towards the end while `name` is not
        there or lies below the view, towards the start while above, until its centre can be
        pressed."""
        end = time.monotonic() + limit
        while True:
            answer = self.ask("find", name=name)
            box = self.find(view)
            if answer.get("ok") and answer["shown"]:
                centre = answer["y"] + answer["height"] / 2
                if box["y"] <= centre <= box["y"] + box["height"]:
                    return answer
                down = 1 if centre > box["y"] + box["height"] else -1
            else:
                down = 1
            if time.monotonic() > end:
                raise AssertionError(f"{name!r} did not come into view in {view!r} within {limit} s")
            self.scroll(view, down)
            # the list flicks after a notch; look again once it has come to rest
            self.wait(view, "moving", False, limit=10)


def connect(port_file, alive, limit=60, exposed=True):
    """Waits for the port file of a program just started and connects to its driver; then, unless
    `exposed` is False (a start with its window hidden), waits until its window is on the screen."""
    port = read_port_file(port_file, alive, limit)
    driver = Driver(port)
    end = time.monotonic() + limit
    while exposed and not driver.hello().get("exposed"):
        if time.monotonic() > end:
            raise AssertionError(f"the window was not on the screen within {limit} s")
        pause(0.05)
    return driver


