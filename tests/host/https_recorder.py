#!/usr/bin/python3
"""Runs a command (a Windows test under wine) beside an HTTPS recorder on loopback: the
devservice's side of the fake wireguard's reports, for the Windows build where the Linux
recorder (https_recorder.cpp) is not built.

    https_recorder.py <command> [args...]

Makes a throw-away CA (with the name constraints of the devservice's) and a certificate for
IP:127.0.0.1, serves it on 127.0.0.1 and, to show a certificate naming another address being
refused, on 127.0.0.2. Each complete POST body is appended to a log as "<address> <body>".
The command gets, as Windows paths where they are files:
    KES_TEST_RECORDER_ORIGIN  https://127.0.0.1:<port>
    KES_TEST_RECORDER_OTHER   https://127.0.0.2:<port>
    KES_TEST_RECORDER_CA      the CA certificate, DER
    KES_TEST_RECORDER_LOG     the log
Exits with the command's exit code."""
import http.server
import os
import ssl
import subprocess
import sys
import tempfile
import threading


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def make_certificates(d):
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=d, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    with open(os.path.join(d, "ca.cnf"), "w") as f:
        f.write("basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
                "nameConstraints=critical,permitted;IP:127.0.0.0/255.0.0.0,permitted;DNS:localhost\n")
    with open(os.path.join(d, "server.cnf"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    openssl("req", "-new", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=kes-test-recorder-ca",
            "-keyout", "ca.key", "-out", "ca.csr")
    openssl("x509", "-req", "-in", "ca.csr", "-signkey", "ca.key", "-days", "2", "-extfile", "ca.cnf",
            "-out", "ca.pem")
    openssl("req", "-new", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
            "-keyout", "server.key", "-out", "server.csr")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-days", "2", "-extfile", "server.cnf", "-out", "server.pem")
    openssl("x509", "-in", "ca.pem", "-outform", "der", "-out", "ca.der")


def recorder(address, d, log, lock):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            want = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(want)
            if len(body) == want:
                with lock, open(log, "ab") as f:
                    f.write(address.encode() + b" " + body + b"\n")
            self.send_response(200)
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"{}")

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer((address, 0), Handler)
    server.timeout = 5
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(d, "server.pem"), os.path.join(d, "server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory(prefix="kes-recorder-") as d:
        make_certificates(d)
        log = os.path.join(d, "bodies.log")
        lock = threading.Lock()
        ours = recorder("127.0.0.1", d, log, lock)
        other = recorder("127.0.0.2", d, log, lock)
        env = dict(os.environ)
        env["KES_TEST_RECORDER_ORIGIN"] = "https://127.0.0.1:%d" % ours.server_address[1]
        env["KES_TEST_RECORDER_OTHER"] = "https://127.0.0.2:%d" % other.server_address[1]
        env["KES_TEST_RECORDER_CA"] = windows_path(os.path.join(d, "ca.der"))
        env["KES_TEST_RECORDER_LOG"] = windows_path(log)
        try:
            code = subprocess.run(sys.argv[1:], env=env, timeout=240).returncode
        finally:
            ours.shutdown()
            other.shutdown()
    sys.exit(code)


if __name__ == "__main__":
    main()
