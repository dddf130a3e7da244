"""The devservice on loopback for a window road: started on a free port with its own state file,
ended with the road. Its control endpoint sets faults and tells which tunnels are up."""
import json
import os
import ssl
import subprocess
import time
import urllib.request
from polling import pause


class DevService:
    def __init__(self, build, work, out, arguments=()):
        """arguments: more of the devservice's options (a launcher's downloads folder)."""
        self.work = work
        stdout = os.path.join(work, "devservice.out")
        self.proc = subprocess.Popen(
            [os.path.join(build, "devservice/devservice"), "--port", "0", "--state",
             os.path.join(work, "state.json"), "--exit-with-stdin", *arguments],
            stdin=subprocess.PIPE, stdout=open(stdout, "w"), stderr=open(os.path.join(out, "devservice.log"), "w"))
        end = time.monotonic() + 60
        line = ""
        while not line.endswith("\n"):
            if self.proc.poll() is not None or time.monotonic() > end:
                raise AssertionError("the devservice did not start")
            pause(0.05)
            line = open(stdout).readline()
        self.origin, self.ca = line.split()
        self.tls = ssl.create_default_context(cafile=self.ca)

    def control(self, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.origin + path, data=data, method="GET" if body is None else "POST",
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, context=self.tls, timeout=15) as r:
            return json.load(r)

    def fault(self, **desc):
        return self.control("/_dev/fault", desc)

    def requests(self, path):
        return self.control("/_dev/requests?path=" + path).get("requests", [])

    def tunnels(self):
        """The nodes whose tunnel the fake wireguard reports up."""
        return self.control("/_dev/state").get("tunnels", [])

    def last_token(self):
        """The bearer token of the latest account request the client made."""
        for r in reversed(self.requests("/api/me")):
            auth = r.get("headers", {}).get("authorization", "")
            if auth.startswith("Bearer "):
                return auth[len("Bearer "):]
        return None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
