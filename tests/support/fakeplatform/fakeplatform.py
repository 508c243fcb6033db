#!/usr/bin/env python3
"""A stand-in for the live platform, on loopback, for the client's tests.

Written from the wire formats alone (it shares no code with the client):

* HTTP API: POST /api/pc/v1/<Controller>/<action>. The body is a scrambled
  frame ("m90", type, 4-byte salt, payload, 2 check bytes) around a gzip
  stream of compact JSON. Every request is unscrambled, inflated, parsed and
  checked (common header, data fields of the action, compact form), recorded,
  and answered with a scrambled gzip of {"state":{"code","msg"},"data"}.
* Chat: TCP frames of a 2-byte header, a 4-byte big-endian length and a JSON
  body ending in a line feed. The server acknowledges a login and relays
  chat lines; keep-alives (msgType 4) go to the server and get no answer,
  so a quiet room sends nothing at all.
* Control: TCP on another port, one JSON command per line, one JSON answer
  per line, through which a test scripts replies and reads what arrived.

Started as: fakeplatform.py --ready-file PATH [--request-key K]
[--response-key K] [--fallback-key K] [--addends a,b,c,d]. Once listening it
writes {"api":port,"chat":port,"control":port} to the ready file.

Control commands ({"cmd": NAME, ...}; every answer carries "ok"):
  ping
  reply {action, script}: the next replies of an action. script: code (number or
      text, default 2000000), msg, data (else the built-in reply), delay_ms,
      http_status, times (default: every later request), mode: normal,
      empty, garbage (size), badcheck, notgzip, notjson, nostate, rawtext
      (text); transfer: how the reply goes onto the wire (see TRANSFERS):
      whole (the default), short (announces `missing` bytes more than the
      body, default 1000, then closes the connection), endless_headers (a
      status line, then header lines until the client goes away).
  reset_replies; clear (recorded requests, chat frames and downloads)
  config {games, gifts, bans, games_total, bans_total (the total a list
      reply announces, null for the real count), filtered_words, keywords,
      keyword_switch, chat_ack, chat_relay, accounts ({name: password}: a
      password login with another pair is refused with status 50065; null,
      the default, lets every login in), room_rules (see below)}
  requests: every API request as {path, ok, errors, document, data, client, id}
  downloads: the paths of every GET (a path ending in .png is answered with a
      4 x 3 PNG, red unless a folder "rgb-RRGGBB" on the path names another
      colour; any other path with 404)
  chat_state: {connected, accepted, received: [{msgType, message, ok, errors}]}
  chat_push {messages: [objects], raw_hex: [frames], mode: separate |
      coalesced | split | bytewise, compress, pause_ms}: answers with the
      number of messages the room's rules "dropped"
  chat_drop: closes the newest chat connection
  chat_stall {raw_hex}: the newest chat connection writes the frames (half
      a frame, say) and then neither reads nor writes again, as a chat
      server that hangs; it stays open until the platform ends (a close by
      the client goes unnoticed there)
  chat_flood {count, content_bytes, nickname, uid, viewers, compress, then}:
      `count` chat lines (msgType 3) from `viewers` viewers (uid, uid + 1,
      ...), each "<index> " and words up to `content_bytes`, made here and
      sent by a thread of their own (a burst too big for this channel), then
      the messages of `then` (objects) as they are; answers at once
  scramble {hex, key, salt, type}: a frame made by the platform's scrambler

Room rules (config room_rules true; off by default, when every ban request
answers true and the ban list is made of the "bans" count): the platform
keeps the room's bans per viewer, starting from the "bans" listed viewers,
and a ban, an unban, the ban check and the ban list agree; a banned viewer's
name is the one his pushed messages carried. Pushed chat lines of a banned
viewer, and while the keyword switch is on those holding a keyword, are
dropped, as the platform drops them; the anchor's own lines are relayed.
"""

import argparse
import base64
import gzip
import http.server
import json
import os
import random
import socket
import socketserver
import ssl
import struct
import threading
import time
import zlib

LOOPBACK = "127.0.0.1"

# The scrambler's settings as the platform holds them (same defaults as the
# client's, kept here on their own).
DEFAULT_REQUEST_KEY = "e0d4c19a5b3f6280"
DEFAULT_RESPONSE_KEY = "4e8d0a1c6b5f9e27"
DEFAULT_FALLBACK_KEY = "Zt8#qW!m2&Lp*vK0"
DEFAULT_ADDENDS = (0x5A, 0xC3, 0x17, 0x8E)
MAGIC = b"m90"
REQUEST_TYPE = 14
SUCCESS = 2000000


# --------------------------------------------------------------------------
# Scrambled frames

class Scrambler:
    def __init__(self, fallback_key, addends):
        self.fallback_key = fallback_key
        self.addends = addends

    def key_bytes(self, key):
        raw = key.encode("latin-1")
        if len(raw) < 16:
            raw = self.fallback_key.encode("latin-1")
        return raw[:16]

    def _xor(self, key, salt, data):
        """XORs data with the keystream; returns (output, state after the last renewal)."""
        k = self.key_bytes(key)
        state = list(k[:8])
        out = bytearray(len(data))
        for i, byte in enumerate(data):
            if i % 8 == 0:
                for j in range(4):
                    state[j] = (state[j] + k[8 + j] + salt[j]) & 0xFF
                for j in range(4, 8):
                    state[j] = (state[j] + k[8 + j] + salt[j - 4] + self.addends[j - 4]) & 0xFF
            out[i] = byte ^ state[i % 8]
        return bytes(out), state

    def encode(self, key, payload, salt_value=None, frame_type=REQUEST_TYPE):
        if salt_value is None:
            salt_value = random.getrandbits(32)
        salt = struct.pack(">I", salt_value)
        body, state = self._xor(key, salt, payload)
        folded = 0
        for byte in payload:
            folded ^= byte
        check = bytes([state[0] ^ folded, state[1] ^ folded])
        return MAGIC + bytes([frame_type]) + salt + body + check

    def decode(self, key, frame):
        """(payload, frame type) or raises ValueError with the reason."""
        if len(frame) < 10:
            raise ValueError("frame of %d bytes is shorter than 10" % len(frame))
        if frame[:3] != MAGIC:
            raise ValueError("frame does not start with m90")
        salt = frame[4:8]
        plain, state = self._xor(key, salt, frame[8:-2])
        folded = 0
        for byte in plain:
            folded ^= byte
        if frame[-2] != state[0] ^ folded or frame[-1] != state[1] ^ folded:
            raise ValueError("check bytes do not match")
        return plain, frame[3]


# --------------------------------------------------------------------------
# What each action must carry under "data" (in order). Optional keys may be
# left out but keep their place.

NUMBER = "number"
STRING = "string"
LOGIN_TAIL = [("machine", STRING), ("appName", STRING), ("os", STRING), ("mac", STRING), ("utdid", STRING),
              ("version", STRING)]
BAN_TARGET = [("roomId", NUMBER), ("anchorKxid", NUMBER), ("kxid", NUMBER)]
SCHEMAS = {
    "LoginApiAction/getCaptchaInfo": LOGIN_TAIL,
    "LoginApiAction/getUserLoginInfo": [("captchaId", STRING, "optional"), ("captchaCode", STRING, "optional"),
                                        ("loginName", STRING), ("password", STRING)] + LOGIN_TAIL,
    "LoginApiAction/getUserInfoByTicket": [("ticket", STRING)] + LOGIN_TAIL,
    "AnchorPcApiController/getAnchorInfo": [("kxid", NUMBER)],
    "BlackListPcApiAction/list": [("roomId", NUMBER), ("anchorKxid", NUMBER), ("offset", NUMBER), ("size", NUMBER)],
    "BlackListPcApiAction/checkSilence": BAN_TARGET,
    "BlackListPcApiAction/setSilence": BAN_TARGET,
    "BlackListPcApiAction/removeSilence": BAN_TARGET,
    "GamePcApiController/list": [("offset", NUMBER), ("size", NUMBER)],
    "GiftClientApiController/getGiftList": None,
    "GiftClientApiController/getGiftVersionFlag": None,
    "KeywordPcApiController/batchHandle": [("roomId", NUMBER), ("keywords", STRING)],
    "KeywordPcApiController/list": [("roomId", NUMBER)],
    "KeywordPcApiController/getKwdFilterStatus": [("roomId", NUMBER)],
    "KeywordPcApiController/setKwdFilterStatus": [("roomId", NUMBER), ("status", NUMBER)],
    "KeywordPcApiController/verifyKeyword": [("kxid", NUMBER), ("keyword", STRING)],
    "LivePcApiController/updateRoomInfo": [("roomId", NUMBER), ("title", STRING), ("gameId", NUMBER)],
    "LivePcApiController/getPushInfo": [("kxid", NUMBER)],
    "LivePcApiController/liveSetting": [("kxid", NUMBER), ("status", NUMBER)],
    "ClientInfoApiController/upgrade": [("emptytag", NUMBER)],
}
CLIENT_KEYS = ["caller", "si", "ve", "os", "fr", "nt", "ex"]
CLIENT_FIXED = {"caller": "tavix.live.app", "os": "pc", "fr": "pc-32", "nt": "unavailable", "ex": ""}
CHAT_KEYS = ["msgType", "roomId", "uid", "userType", "liveId", "uuid", "nickname", "content", "sid"]


def is_number(value):
    return isinstance(value, int) and not isinstance(value, bool) and 0 <= value < 2 ** 32


def parse_ordered(text, errors):
    """JSON with objects as lists of pairs, so order and duplicates show."""
    def pairs(items):
        keys = [k for k, _ in items]
        if len(set(keys)) != len(keys):
            errors.append("duplicate keys %r" % keys)
        return OrderedObject(items)
    return json.loads(text, object_pairs_hook=pairs)


class OrderedObject(dict):
    def __init__(self, items):
        super().__init__(items)
        self.order = [k for k, _ in items]


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def expected_wire_text(value):
    # The client writes compactly, escapes every solidus and leaves other
    # text raw; json.dumps agrees on everything else.
    return compact(value).replace("/", "\\/")


def check_fields(obj, schema, errors, where):
    keys = list(obj.order)
    expected = [entry[0] for entry in schema if len(entry) < 3 or entry[0] in obj]
    if keys != expected:
        errors.append("%s keys %r, expected %r" % (where, keys, expected))
    for entry in schema:
        name, kind = entry[0], entry[1]
        if name not in obj:
            continue
        value = obj[name]
        if kind == NUMBER and not is_number(value):
            errors.append("%s/%s is not an unsigned number: %r" % (where, name, value))
        if kind == STRING and not isinstance(value, str):
            errors.append("%s/%s is not a string: %r" % (where, name, value))


def check_request(action, document, raw_text, errors):
    if not isinstance(document, OrderedObject):
        errors.append("root is not an object")
        return None
    top = list(document.order)
    schema = SCHEMAS.get(action, "unknown")
    expected_top = ["id", "encrypt", "sign", "client"] + (["data"] if schema not in (None, "unknown") else [])
    if schema == "unknown":
        errors.append("unknown action %s" % action)
    if top != expected_top:
        errors.append("top-level keys %r, expected %r" % (top, expected_top))
    if not is_number(document.get("id")):
        errors.append("id is not an unsigned number: %r" % (document.get("id"),))
    if document.get("encrypt") != "md5":
        errors.append("encrypt is %r" % (document.get("encrypt"),))
    if document.get("sign") != "":
        errors.append("sign is %r" % (document.get("sign"),))
    client = document.get("client")
    if not isinstance(client, OrderedObject):
        errors.append("client is not an object")
    else:
        if list(client.order) != CLIENT_KEYS:
            errors.append("client keys %r" % (list(client.order),))
        for key, value in CLIENT_FIXED.items():
            if client.get(key) != value:
                errors.append("client/%s is %r, expected %r" % (key, client.get(key), value))
        for key in ("si", "ve"):
            if not isinstance(client.get(key), str):
                errors.append("client/%s is not a string" % key)
        if not client.get("si"):
            errors.append("client/si is empty")
    data = document.get("data")
    if isinstance(schema, list):
        if not isinstance(data, OrderedObject):
            errors.append("data is not an object")
            data = None
        else:
            check_fields(data, schema, errors, "data")
            check_action_values(action, data, client if isinstance(client, dict) else {}, errors)
    if raw_text != expected_wire_text(document):
        errors.append("not the compact form: %r" % raw_text[:200])
    return data


def check_action_values(action, data, client, errors):
    if action.startswith("LoginApiAction/"):
        machine = data.get("machine", "")
        if action == "LoginApiAction/getUserLoginInfo":
            if machine.startswith("Windows ") or not machine:
                errors.append("machine of the password login is %r" % machine)
            if not data.get("mac"):
                errors.append("mac of the password login is empty")
        elif not machine.startswith("Windows "):
            errors.append("machine is %r" % machine)
        if data.get("appName") != "TavixPCVelvane":
            errors.append("appName is %r" % (data.get("appName"),))
        if data.get("os") != "Windows":
            errors.append("os is %r" % (data.get("os"),))
        if data.get("utdid") != client.get("si"):
            errors.append("utdid %r is not client/si %r" % (data.get("utdid"), client.get("si")))
        if data.get("version") != client.get("ve"):
            errors.append("version %r is not client/ve %r" % (data.get("version"), client.get("ve")))
    if action == "ClientInfoApiController/upgrade" and data.get("emptytag") != 0:
        errors.append("emptytag is %r" % (data.get("emptytag"),))
    if action in ("LivePcApiController/liveSetting", "KeywordPcApiController/setKwdFilterStatus") \
            and data.get("status") not in (0, 1):
        errors.append("status is %r" % (data.get("status"),))


# --------------------------------------------------------------------------
# A tiny PNG (for captchas, avatars and gift logos)

def png_bytes(width=4, height=3, rgb=(200, 40, 40)):
    def chunk(tag, payload):
        return struct.pack(">I", len(payload)) + tag + payload + struct.pack(">I", zlib.crc32(tag + payload))
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def path_colour(path, default=(200, 40, 40)):
    """The colour a folder "rgb-RRGGBB" in the path names, else the default."""
    for part in path.split("/"):
        if part.startswith("rgb-") and len(part) == 10:
            try:
                return tuple(int(part[4 + 2 * i:6 + 2 * i], 16) for i in range(3))
            except ValueError:
                pass
    return default


# --------------------------------------------------------------------------
# Shared state

class Platform:
    def __init__(self, args):
        self.lock = threading.Lock()
        self.scrambler = Scrambler(args.fallback_key, args.addends)
        self.request_key = args.request_key
        self.response_key = args.response_key
        self.api_port = 0
        self.requests = []
        self.downloads = []
        self.replies = {}
        self.games = 3
        self.gifts = 3
        self.bans = 2
        # The totals the list replies announce; None: the real count.
        self.games_total = None
        self.bans_total = None
        self.filtered_words = ["badword"]
        self.keywords = "a|b"
        self.keyword_switch = False
        self.chat_connections = []
        self.chat_accepted = 0
        self.chat_received = []
        self.chat_ack = True
        self.chat_relay = True
        self.accounts = None
        self.room_rules = False
        # Under the room rules: kxid -> nickName of each banned viewer, in
        # the order of the bans; the names pushed messages gave viewers.
        self.banned = {}
        self.nicknames = {}

    # -- API replies -------------------------------------------------------

    def scripted_reply(self, action):
        with self.lock:
            queue = self.replies.get(action)
            if not queue:
                return None
            script = queue[0]
            times = script.get("times", -1)
            if times > 0:
                script["times"] = times - 1
                if script["times"] == 0:
                    queue.pop(0)
            return script

    def default_data(self, action, data):
        base = "http://%s:%d" % (LOOPBACK, self.api_port)
        data = data or {}
        if action == "LoginApiAction/getUserLoginInfo":
            with self.lock:
                accounts = self.accounts
            if accounts is not None and accounts.get(data.get("loginName")) != data.get("password"):
                return {"status": "50065", "data": {}}
            return {"status": "20000", "data": {"uid": 1001, "permit_type": 0, "service_ticket": "ST-1",
                                                "nickname": "anchor"}}
        if action == "LoginApiAction/getUserInfoByTicket":
            return {"status": "20000", "data": {"uid": 1001, "service_ticket": "ST-2", "nickname": "anchor",
                                                "avatar_uri": base + "/a/1.png", "gender": "male"}}
        if action == "LoginApiAction/getCaptchaInfo":
            return {"status": "52000", "data": {"captcha_id": "C-1",
                                                "captcha_image": base64.b64encode(png_bytes()).decode()}}
        if action == "AnchorPcApiController/getAnchorInfo":
            return {"userName": "anchor", "avatar": base + "/a/1.png", "fans": 12, "roomId": 777}
        if action == "ClientInfoApiController/upgrade":
            return None
        if action == "GamePcApiController/list":
            offset, size = data.get("offset", 0), data.get("size", 20)
            games = [{"gameId": i + 1, "gameName": "game %d" % (i + 1)} for i in range(self.games)]
            total = self.games if self.games_total is None else self.games_total
            return {"total": total, "list": games[offset:offset + size]}
        if action == "GiftClientApiController/getGiftVersionFlag":
            return {"flag": "v1"}
        if action == "GiftClientApiController/getGiftList":
            return {"list": [{"id": i + 1, "name": "gift %d" % (i + 1), "giftType": 1, "payType": 2,
                              "goldPrice": 10 * (i + 1), "silverPrice": i, "description": "a gift / present",
                              "weight": i, "logo": "%s/g/%d.png" % (base, i + 1),
                              "banner": "%s/b/%d.png" % (base, i + 1)} for i in range(self.gifts)]}
        if action == "KeywordPcApiController/verifyKeyword":
            keyword = data.get("keyword", "")
            return not any(word in keyword for word in self.filtered_words)
        if action == "LivePcApiController/updateRoomInfo":
            return None
        if action == "LivePcApiController/liveSetting":
            if data.get("status") == 1:
                return {"status": 1, "pushUrl": "rtmp://127.0.0.1/live", "pushCode": "k1"}
            return None
        if action == "LivePcApiController/getPushInfo":
            return {"pushCode": "k1", "pushUrl": "rtmp://127.0.0.1/live"}
        if action.startswith("BlackListPcApiAction/") and self.room_rules:
            return self.ruled_ban_reply(action, data)
        if action == "BlackListPcApiAction/list":
            offset, size = data.get("offset", 0), data.get("size", 20)
            bans = [{"roomId": data.get("roomId", 0), "kxid": 3000 + i, "nickName": "viewer %d" % i}
                    for i in range(self.bans)]
            total = self.bans if self.bans_total is None else self.bans_total
            return {"total": total, "list": bans[offset:offset + size]}
        if action in ("BlackListPcApiAction/checkSilence", "BlackListPcApiAction/setSilence",
                      "BlackListPcApiAction/removeSilence"):
            return True
        if action == "KeywordPcApiController/batchHandle":
            with self.lock:
                self.keywords = data.get("keywords", "")
            return None
        if action == "KeywordPcApiController/list":
            with self.lock:
                return {"keywords": self.keywords}
        if action == "KeywordPcApiController/getKwdFilterStatus":
            with self.lock:
                return self.keyword_switch
        if action == "KeywordPcApiController/setKwdFilterStatus":
            with self.lock:
                self.keyword_switch = data.get("status") == 1
            return True
        return None

    # -- room rules ---------------------------------------------------------

    def set_room_rules(self, on):
        """Called with the lock held."""
        if on and not self.room_rules:
            self.banned = {3000 + i: "viewer %d" % i for i in range(self.bans)}
        self.room_rules = on

    def ruled_ban_reply(self, action, data):
        kxid = data.get("kxid")
        with self.lock:
            if action == "BlackListPcApiAction/list":
                offset, size = data.get("offset", 0), data.get("size", 20)
                bans = [{"roomId": data.get("roomId", 0), "kxid": viewer, "nickName": name}
                        for viewer, name in self.banned.items()]
                total = len(bans) if self.bans_total is None else self.bans_total
                return {"total": total, "list": bans[offset:offset + size]}
            if action == "BlackListPcApiAction/checkSilence":
                return kxid in self.banned
            if action == "BlackListPcApiAction/setSilence":
                if kxid not in self.banned:
                    self.banned[kxid] = self.nicknames.get(kxid, "viewer %s" % kxid)
                return True
            self.banned.pop(kxid, None)
            return True

    def passes_room_rules(self, message):
        """Whether a pushed message reaches the room; learns viewers' names."""
        data = message.get("data") if isinstance(message, dict) else None
        if not isinstance(data, dict):
            return True
        uid = data.get("uid")
        with self.lock:
            if isinstance(data.get("nickname"), str):
                self.nicknames[uid] = data["nickname"]
            if not self.room_rules or data.get("msgType") != 3:
                return True
            if uid in self.banned:
                return False
            content = data.get("content")
            if not self.keyword_switch or not isinstance(content, str):
                return True
            return not any(word and word in content for word in self.keywords.split("|"))

    def reply_body(self, action, data):
        """(HTTP status, body bytes, delay in seconds, script)."""
        script = self.scripted_reply(action) or {}
        status, body, delay = self.scripted_body(action, data, script)
        return status, body, delay, script

    def scripted_body(self, action, data, script):
        delay = script.get("delay_ms", 0) / 1000.0
        status = script.get("http_status", 200)
        mode = script.get("mode", "normal")
        if "data" in script:
            payload = script["data"]
        else:
            payload = self.default_data(action, data)
        if mode == "empty" or (mode == "normal" and "data" not in script and "code" not in script
                               and action == "ClientInfoApiController/upgrade"):
            return status, b"", delay
        if mode == "garbage":
            return status, bytes(random.getrandbits(8) for _ in range(script.get("size", 64))), delay
        document = {}
        if mode != "nostate":
            document["state"] = {"code": script.get("code", SUCCESS), "msg": script.get("msg", "")}
        if payload is not None:
            document["data"] = payload
        text = script["text"] if mode == "rawtext" else compact(document)
        if mode == "notjson":
            text = "this is not json {"
        plain = text.encode("utf-8")
        packed = plain if mode == "notgzip" else gzip.compress(plain)
        frame = bytearray(self.scrambler.encode(self.response_key, packed))
        if mode == "badcheck":
            frame[-1] ^= 0x01
        return status, bytes(frame), delay

    # -- chat -----------------------------------------------------------------

    def current_chat(self):
        with self.lock:
            return self.chat_connections[-1] if self.chat_connections else None


# --------------------------------------------------------------------------
# How a reply goes onto the wire: the script's "transfer" names one of these.
# Each gets the handler, the HTTP status, the body and the script; a hostile
# way of answering is one more function here.

def transfer_whole(handler, status, body, script):
    handler.send(status, body)


def transfer_short(handler, status, body, script):
    """Announces `missing` bytes more than the body holds, sends the body and
    closes: a transfer that fails although every byte sent is sound."""
    missing = int(script.get("missing", 1000))
    handler.send_response(status)
    handler.send_header("Content-Type", "application/octet-stream")
    handler.send_header("Content-Length", str(len(body) + missing))
    handler.end_headers()
    handler.wfile.write(body)
    handler.wfile.flush()
    handler.close_connection = True
    try:
        handler.connection.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass


def transfer_endless_headers(handler, status, body, script):
    """Sends the status line and then header lines for ever, until the client
    goes away: a reply that never reaches its body."""
    handler.close_connection = True
    try:
        handler.wfile.write(b"HTTP/1.1 200 OK\r\n")
        line = b"X-Padding: " + b"p" * 100 + b"\r\n"
        while True:
            handler.wfile.write(line * 64)
            handler.wfile.flush()
    except OSError:
        pass


TRANSFERS = {"whole": transfer_whole, "short": transfer_short, "endless_headers": transfer_endless_headers}


def chat_frame(message, compress=False):
    body = message if isinstance(message, bytes) else (compact(message) + "\n").encode("utf-8")
    flags = 0x00
    if compress:
        body = gzip.compress(body)
        flags |= 0x40
    return bytes([0xC0, flags]) + struct.pack(">I", len(body)) + body


# --------------------------------------------------------------------------
# HTTP side

class ApiHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    platform = None

    def log_message(self, fmt, *args):
        pass

    def send(self, status, body, content_type="application/octet-stream"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with self.platform.lock:
            self.platform.downloads.append(self.path)
        if self.path.endswith(".png"):
            self.send(200, png_bytes(rgb=path_colour(self.path)), "image/png")
        else:
            self.send(404, b"")

    def do_POST(self):
        platform = self.platform
        errors = []
        prefix = "/api/pc/v1/"
        action = self.path[len(prefix):] if self.path.startswith(prefix) else self.path
        if not self.path.startswith(prefix) or "?" in self.path:
            errors.append("path %s is not an API path" % self.path)
        length_text = self.headers.get("Content-Length")
        if length_text is None:
            errors.append("no Content-Length")
            body = b""
        else:
            body = self.rfile.read(int(length_text))
        record = {"path": action, "errors": errors, "document": "", "data": None, "client": None, "id": None}
        data = None
        try:
            packed, frame_type = platform.scrambler.decode(platform.request_key, body)
            if frame_type != REQUEST_TYPE:
                errors.append("frame type %d, expected 14" % frame_type)
            if packed[:2] != b"\x1f\x8b":
                errors.append("payload is not a gzip stream")
            text = gzip.decompress(packed).decode("utf-8")
            record["document"] = text
            document = parse_ordered(text, errors)
            data = check_request(action, document, text, errors)
            record["data"] = data
            if isinstance(document, dict):
                record["client"] = document.get("client")
                record["id"] = document.get("id")
        except Exception as error:  # anything undecodable is the client's fault
            errors.append("undecodable body: %s" % error)
        record["ok"] = not errors
        with platform.lock:
            platform.requests.append(record)
        if action not in SCHEMAS:
            self.send(404, b"")
            return
        status, reply, delay, script = platform.reply_body(action, data if isinstance(data, dict) else {})
        if delay:
            time.sleep(delay)
        TRANSFERS[script.get("transfer", "whole")](self, status, reply, script)


# --------------------------------------------------------------------------
# Chat side

class ChatHandler(socketserver.BaseRequestHandler):
    platform = None

    def setup(self):
        self.send_lock = threading.Lock()
        self.open = True
        self.stalled = threading.Event()
        with self.platform.lock:
            self.platform.chat_connections.append(self)
            self.platform.chat_accepted += 1

    def finish(self):
        with self.platform.lock:
            if self in self.platform.chat_connections:
                self.platform.chat_connections.remove(self)

    def write(self, data):
        with self.send_lock:
            if self.stalled.is_set():
                return True
            try:
                self.request.sendall(data)
                return True
            except OSError:
                return False

    def drop(self):
        self.open = False
        try:
            self.request.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def stall(self, data):
        """Writes `data`, then hangs: nothing more is read or written."""
        with self.send_lock:
            self.stalled.set()
            try:
                self.request.sendall(data)
            except OSError:
                pass

    def handle(self):
        buffer = b""
        while self.open:
            if self.stalled.is_set():
                # Hung for good: the client's bytes pile up unread.
                threading.Event().wait()
            try:
                chunk = self.request.recv(65536)
            except OSError:
                return
            if not chunk:
                return
            buffer += chunk
            while len(buffer) >= 6:
                (length,) = struct.unpack(">I", buffer[2:6])
                if len(buffer) < 6 + length:
                    break
                header, body, buffer = buffer[:2], buffer[6:6 + length], buffer[6 + length:]
                self.on_frame(header, body)

    def on_frame(self, header, body):
        platform = self.platform
        errors = []
        if header != b"\xc0\x00":
            errors.append("header %s, expected c000" % header.hex())
        if not body.endswith(b"\n"):
            errors.append("body does not end with a line feed")
        message = None
        try:
            text = body.decode("utf-8")
            message = parse_ordered(text, errors)
            if list(message.order) != CHAT_KEYS:
                errors.append("keys %r, expected %r" % (list(message.order), CHAT_KEYS))
            for key in ("msgType", "roomId", "uid", "userType"):
                if not is_number(message.get(key)):
                    errors.append("%s is not an unsigned number" % key)
            if message.get("userType") != 2:
                errors.append("userType is %r" % (message.get("userType"),))
            if message.get("liveId") != str(message.get("roomId")):
                errors.append("liveId %r is not roomId %r" % (message.get("liveId"), message.get("roomId")))
            if message.get("uuid") != message.get("sid") or not message.get("uuid"):
                errors.append("uuid %r and sid %r" % (message.get("uuid"), message.get("sid")))
            if text.rstrip("\n") != expected_wire_text(message):
                errors.append("not the compact form")
        except Exception as error:
            errors.append("undecodable body: %s" % error)
        record = {"msgType": message.get("msgType") if isinstance(message, dict) else None,
                  "message": message, "errors": errors, "ok": not errors}
        with platform.lock:
            platform.chat_received.append(record)
            ack, relay = platform.chat_ack, platform.chat_relay
        if not isinstance(message, dict):
            return
        if message.get("msgType") == 1 and ack:
            self.write(chat_frame({"status": "ok", "statusCode": "2000901", "msg": "", "data": {}}))
        if message.get("msgType") == 3 and relay:
            self.write(chat_frame({"status": "ok", "statusCode": "2000900", "msg": "",
                                   "data": {"msgType": 3, "roomId": message.get("roomId"),
                                            "uid": message.get("uid"), "nickname": message.get("nickname"),
                                            "content": message.get("content")}}))

    def push(self, frames, mode, pause):
        if mode == "coalesced":
            return self.write(b"".join(frames))
        for frame in frames:
            if mode == "split":
                cut = max(1, len(frame) // 2)
                if not self.write(frame[:cut]):
                    return False
                time.sleep(pause)
                if not self.write(frame[cut:]):
                    return False
            elif mode == "bytewise":
                for i in range(len(frame)):
                    if not self.write(frame[i:i + 1]):
                        return False
                    time.sleep(0.001)
            elif not self.write(frame):
                return False
            time.sleep(pause)
        return True


# --------------------------------------------------------------------------
# Control side

class ControlHandler(socketserver.StreamRequestHandler):
    platform = None

    def handle(self):
        for line in self.rfile:
            try:
                answer = self.command(json.loads(line))
            except Exception as error:
                answer = {"ok": False, "error": str(error)}
            self.wfile.write((json.dumps(answer) + "\n").encode("utf-8"))
            self.wfile.flush()

    def command(self, request):
        platform = self.platform
        name = request.get("cmd")
        if name == "ping":
            return {"ok": True}
        if name == "reply":
            script = dict(request.get("script", {}))
            with platform.lock:
                platform.replies.setdefault(request["action"], []).append(script)
            return {"ok": True}
        if name == "reset_replies":
            with platform.lock:
                platform.replies.clear()
            return {"ok": True}
        if name == "config":
            with platform.lock:
                for key in ("games", "gifts", "bans", "games_total", "bans_total", "filtered_words", "keywords",
                            "keyword_switch", "chat_ack", "chat_relay", "accounts"):
                    if key in request:
                        setattr(platform, key, request[key])
                if "room_rules" in request:
                    platform.set_room_rules(bool(request["room_rules"]))
            return {"ok": True}
        if name == "requests":
            with platform.lock:
                return {"ok": True, "requests": list(platform.requests)}
        if name == "clear":
            with platform.lock:
                platform.requests.clear()
                platform.chat_received.clear()
                platform.downloads.clear()
            return {"ok": True}
        if name == "downloads":
            with platform.lock:
                return {"ok": True, "downloads": list(platform.downloads)}
        if name == "chat_state":
            with platform.lock:
                return {"ok": True, "connected": len(platform.chat_connections), "accepted": platform.chat_accepted,
                        "received": list(platform.chat_received)}
        if name == "chat_push":
            connection = platform.current_chat()
            if connection is None:
                return {"ok": False, "error": "no chat connection"}
            compress = request.get("compress", False)
            frames = []
            dropped = 0
            for item in request.get("messages", []):
                if platform.passes_room_rules(item):
                    frames.append(chat_frame(item, compress))
                else:
                    dropped += 1
            for raw in request.get("raw_hex", []):
                frames.append(bytes.fromhex(raw))
            sent = connection.push(frames, request.get("mode", "separate"), request.get("pause_ms", 30) / 1000.0)
            return {"ok": sent, "dropped": dropped}
        if name == "chat_drop":
            connection = platform.current_chat()
            if connection is None:
                return {"ok": False, "error": "no chat connection"}
            connection.drop()
            return {"ok": True}
        if name == "chat_stall":
            connection = platform.current_chat()
            if connection is None:
                return {"ok": False, "error": "no chat connection"}
            connection.stall(b"".join(bytes.fromhex(raw) for raw in request.get("raw_hex", [])))
            return {"ok": True}
        # -- chat floods: long lines, gzip bombs and bursts, made here --------
        if name == "chat_flood":
            connection = platform.current_chat()
            if connection is None:
                return {"ok": False, "error": "no chat connection"}
            count = int(request.get("count", 1))
            size = int(request.get("content_bytes", 0))
            word = "lorem ipsum dolor sit amet "
            words = (word * (size // len(word) + 1))[:size]
            nickname = request.get("nickname", "viewer")
            uid = int(request.get("uid", 2002))
            viewers = max(1, int(request.get("viewers", 1)))
            compress = request.get("compress", False)
            then = request.get("then", [])

            def flood():
                for i in range(count):
                    data = {"msgType": 3, "roomId": 777, "uid": uid + i % viewers, "nickname": nickname,
                            "content": "%d %s" % (i, words)}
                    frame = chat_frame({"status": "ok", "statusCode": "2000900", "msg": "", "data": data}, compress)
                    if not connection.write(frame):
                        return
                for message in then:
                    if not connection.write(chat_frame(message)):
                        return

            threading.Thread(target=flood, daemon=True).start()
            return {"ok": True}
        if name == "scramble":
            # For tests of the client's decoder: a reply frame of given bytes.
            payload = bytes.fromhex(request.get("hex", ""))
            frame = platform.scrambler.encode(request.get("key", platform.response_key), payload,
                                              request.get("salt"), request.get("type", REQUEST_TYPE))
            return {"ok": True, "hex": frame.hex()}
        return {"ok": False, "error": "unknown command %r" % name}


class ThreadingServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


class ThreadingHttpServer(http.server.ThreadingHTTPServer):
    daemon_threads = True


def parse_addends(text):
    values = tuple(int(part, 0) for part in text.split(","))
    if len(values) != 4 or any(not 0 <= v <= 255 for v in values):
        raise argparse.ArgumentTypeError("four numbers 0..255")
    return values


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ready-file", required=True)
    parser.add_argument("--request-key", default=DEFAULT_REQUEST_KEY)
    parser.add_argument("--response-key", default=DEFAULT_RESPONSE_KEY)
    parser.add_argument("--fallback-key", default=DEFAULT_FALLBACK_KEY)
    parser.add_argument("--addends", type=parse_addends, default=DEFAULT_ADDENDS)
    # With a certificate and its key (PEM files) the API speaks https.
    parser.add_argument("--cert-file")
    parser.add_argument("--key-file")
    args = parser.parse_args()

    platform = Platform(args)
    ApiHandler.platform = platform
    ChatHandler.platform = platform
    ControlHandler.platform = platform
    api = ThreadingHttpServer((LOOPBACK, 0), ApiHandler)
    if args.cert_file:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert_file, args.key_file)
        # The handshake runs in the connection's own thread, at its first read.
        api.socket = context.wrap_socket(api.socket, server_side=True, do_handshake_on_connect=False)
    chat = ThreadingServer((LOOPBACK, 0), ChatHandler)
    control = ThreadingServer((LOOPBACK, 0), ControlHandler)
    platform.api_port = api.server_address[1]
    for server in (api, chat, control):
        threading.Thread(target=server.serve_forever, daemon=True).start()

    ports = {"api": api.server_address[1], "chat": chat.server_address[1], "control": control.server_address[1]}
    temporary = args.ready_file + ".tmp"
    with open(temporary, "w") as ready:
        json.dump(ports, ready)
    os.rename(temporary, args.ready_file)
    # Serves until the test ends the process.
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
