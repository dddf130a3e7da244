#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/ (run from anywhere).

The seeds are small, valid inputs of each reader plus a few that sit on its edges (the long size
forms of the channel codec, a request split over pipelining, a damaged file), so that a short
run starts from inputs that already reach the deep paths."""
import json
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


# ---- the channel's standard codec
NULL, TRUE, FALSE, I32, I64, TEXT, LIST, MAP = 0, 1, 2, 3, 4, 7, 12, 13


def size(n):
    if n < 254:
        return bytes([n])
    if n <= 0xFFFF:
        return bytes([254]) + struct.pack("<H", n)
    return bytes([255]) + struct.pack("<I", n)


def enc(v):
    if v is None:
        return bytes([NULL])
    if v is True:
        return bytes([TRUE])
    if v is False:
        return bytes([FALSE])
    if isinstance(v, int):
        if -(2**31) <= v < 2**31:
            return bytes([I32]) + struct.pack("<i", v)
        return bytes([I64]) + struct.pack("<q", v)
    if isinstance(v, str):
        b = v.encode("utf-8")
        return bytes([TEXT]) + size(len(b)) + b
    if isinstance(v, list):
        return bytes([LIST]) + size(len(v)) + b"".join(enc(x) for x in v)
    if isinstance(v, dict):
        return bytes([MAP]) + size(len(v)) + b"".join(enc(k) + enc(x) for k, x in v.items())
    raise TypeError(v)


def call(method, args=None):
    return enc(method) + enc(args)


TUNNEL = """[Interface]
PrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=
Address = 10.8.0.2/32
DNS = 1.1.1.1

[Peer]
PublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=
AllowedIPs = 0.0.0.0/0
Endpoint = 127.0.0.3:51820
"""
SINGBOX = json.dumps({"outbounds": [{"type": "direct", "tag": "x", "inet4_bind_address": "127.0.0.2"}]})

channel = {
    "null": enc(None),
    "call_status": call("status"),
    "map": enc({"conf": "x", "port": 10810, "big": 2**40, "list": [True, False, None, -1]}),
    "text_254": enc("a" * 254),
    # the four-byte size form on small sizes, so short inputs reach it too
    "text_wide": bytes([TEXT, 255]) + struct.pack("<I", 3) + b"abc",
    "list_wide": bytes([LIST, 255]) + struct.pack("<I", 2) + enc(1) + enc("x"),
    "map_mid": bytes([MAP, 254]) + struct.pack("<H", 1) + enc("k") + enc(2**40),
    "list_300": enc([1] * 300),
    "map_260": enc({str(i): i for i in range(260)}),
    "answer_success": bytes([0]) + enc({"ok": True}),
    "answer_error": bytes([1]) + enc("VPN_ERROR") + enc("failed [KES_CH_3_0_PROXY]") + enc(None),
}
for k, v in channel.items():
    put("channel_decode_fuzz", k, v)

# ---- the host handler: a set-up byte, then a call
host_calls = {
    "status": call("status"),
    "connect_text": call("connect", TUNNEL),
    "connect_map": call("connect", {"conf": TUNNEL}),
    "connect_singbox": call("connectSingbox", {"conf": SINGBOX}),
    "connect_proxy": call("connectProxy", {"conf": SINGBOX}),
    "set_proxy": call("setProxy", {"port": 10810}),
    "set_proxy_i64": call("setProxy", {"port": 2**33 + 8080}),
    "clear_proxy": call("clearProxy"),
    "proxy_running": call("proxyRunning"),
    "kernel_ready": call("kernelReady"),
    "singbox_ready": call("singboxReady"),
    "kernel_dir": call("kernelDir"),
    "disconnect": call("disconnect"),
    "unknown": call("nope", [1, 2]),
}
setups = {"bare": 0x00, "installed": 0x03, "running": 0x07, "proxies": 0x73, "refusing": 0x83, "user": 0x0B}
for i, (name, c) in enumerate(host_calls.items()):
    for j, (sname, flags) in enumerate(setups.items()):
        if (i + j) % 2 == 0:
            put("host_call_fuzz", f"{name}_{sname}", bytes([flags]) + c)

# ---- the stand-in's files: 0 pid file, 1 registry values, 2 service record
put("standin_files_fuzz", "pid", b"\x00" + b"4242\n")
put("standin_files_fuzz", "pid_junk", b"\x00" + b"12ab")
put("standin_files_fuzz", "registry", b"\x01" + b"ProxyEnable\tdword\t1\nProxyServer\tsz\t127.0.0.1:10810\n"
    b"ProxyOverride\tsz\t<local>\\t;a\\\\b\nBlob\traw:3\t00ff10\n")
put("standin_files_fuzz", "registry_bad", b"\x01" + b"ProxyEnable\tdword\tx\nB\traw:9\tzz\nnotab\n")
put("standin_files_fuzz", "service", b"\x02" + b"state=running\npid=1234\n")
put("standin_files_fuzz", "service_pending", b"\x02" + b"state=start_pending\npid=99999999999\n")

# ---- service replies
replies = {
    "nodes": {"ok": True, "nodes": [
        {"id": "hk-1", "name": "香港 1", "endpoint": "hk1.example.net", "probe": "https://hk1.example.net/p", "load": 0.2},
        {"id": 7, "endpoint": "127.0.0.2", "load": "0.9"},
        {"id": "us-1", "endpoint": "us-west.example.net", "load": 1.5},
        {"endpoint": "::1"}]},
    "connect_tunnel": {"ok": True, "mode": "wireguard", "conf": TUNNEL},
    "connect_fallback": {"ok": True, "mode": "singbox", "fallback": json.loads(SINGBOX)},
    "connect_refused": {"ok": False, "error": "套餐已到期"},
    "version": {"ok": True, "version": "1.3.0", "windows": {"url": "https://x.test/k.exe", "size": 1234, "md5": "abc"},
                "windows_zip": {"url": "https://x.test/k.zip", "sha256": "00"}},
    "version_odd": {"ok": True, "version": "2.0.0-rc+1", "windows": {"url": "http://x.test/k.exe", "size": -5}},
    "plans": {"ok": True, "plans": [{"id": "m1", "price": 30, "name": "月付"}, {"id": "y1", "price": 1e17}]},
    "devices": {"ok": True, "devices": [{"id": 9007199254740993, "name": "PC", "current": True}]},
    "order": {"ok": True, "status": "paid", "trade_no": "T1"},
}
for k, v in replies.items():
    put("service_reply_fuzz", k, json.dumps(v, ensure_ascii=False))
put("service_reply_fuzz", "echo_text", "127.0.0.2\n")
put("service_reply_fuzz", "echo_json", '{"ip":"203.0.113.7"}')
put("service_reply_fuzz", "echo_number", '{"ip":12345}')

# ---- short texts: ping output, endpoints, versions
texts = {
    "ping_linux": "PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.064 ms\n"
                  "rtt min/avg/max/mdev = 0.064/0.070/0.081/0.007 ms\n",
    "ping_windows": "来自 127.0.0.1 的回复: 字节=32 时间<1ms TTL=128\n最短 = 0ms，最长 = 2ms，平均 = 1ms\n",
    "ping_comma": "Antwort von 10.0.0.1: Bytes=32 Zeit=12,5ms TTL=57\n",
    "endpoint": "hk1.example.net",
    "endpoint_idn": "香港.example",
    "endpoint_v6": "fe80::1",
    "endpoint_option": "-l 65500",
    "endpoint_local": "Foo.LocalHost.",
    "versions": "1.2.31\n1.10.0",
    "versions_odd": "1.2.31+build-7\n01.002.0031",
    "version_path": "../../x",
}
for k, v in texts.items():
    put("text_checks_fuzz", k, v)

# ---- the fallback description
put("proxy_config_fuzz", "plain", SINGBOX)
put("proxy_config_fuzz", "tagged", json.dumps({"outbounds": [
    {"type": "vless", "tag": "theirs", "server": "1.2.3.4", "server_port": 443, "domain_resolver": "x",
     "tls": {"enabled": True, "server_name": "a\"b"}}, {"type": "block"}]}))
put("proxy_config_fuzz", "unicode_keys", json.dumps({"outbounds": [{"名字": "值", "\u0000k": [1.5, None, 1e300]}]}))
put("proxy_config_fuzz", "refused", json.dumps({"outbounds": []}))
put("proxy_config_fuzz", "list", json.dumps([{"outbounds": [{}]}]))

# ---- stored state: a preference file (and, as bytes, a would-be sealed token)
put("stored_state_fuzz", "prefs", json.dumps({"kes_token": "AAAA", "kes_node": "hk-1", "kes_device": "0" * 32}))
put("stored_state_fuzz", "prefs_types", json.dumps({"kes_token": 5, "kes_node": None, "kes_device": ["x"]}))
put("stored_state_fuzz", "damaged", '{"kes_node": "hk-1"')
put("stored_state_fuzz", "sealed_like", bytes([1]) + bytes(12) + b"ciphertext" + bytes(16))

# ---- HTTP requests to the devservice
http = {
    "get": "GET /api/nodes HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer t\r\n\r\n",
    "post": 'POST /api/login HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 17\r\n\r\n{"email":"a@b.c"}',
    "pipelined": "GET /a HTTP/1.1\r\n\r\nGET /b?x=%E4%BD%A0&y HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
    "range": "GET /downloads/sing-box.exe HTTP/1.1\r\nRange: bytes=100-\r\nConnection: close\r\n\r\n",
    "chunked": "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
    "bad_length": "POST /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
    "partial": "POST /x HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc",
}
for k, v in http.items():
    put("devservice_http_fuzz", k, v)
