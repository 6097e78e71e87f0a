#!/usr/bin/env python3
"""An independent peer of the sealed exchange, built on `cryptography`.

One command per run; arguments and results are hex (keys, frames, bytes) or
the Base64 texts of the exchange, one result line on stdout. A refused input
prints its reason on stderr and exits with status 1.

  keypair                          -> "<priv hex> <pub base64>"
  shared PRIV_HEX PEER_PUB_B64     -> shared secret hex
  sign KEY TS PUB_B64              -> signature base64 over "pub|ts"
  seal KEY_HEX SID_HEX PLAIN_HEX   -> frame hex
  open KEY_HEX SID_HEX FRAME_HEX   -> plaintext hex
"""
import base64
import hashlib
import hmac
import os
import sys

from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.serialization import Encoding, NoEncryption, PrivateFormat, PublicFormat


def keypair():
    priv = X25519PrivateKey.generate()
    raw = priv.private_bytes(Encoding.Raw, PrivateFormat.Raw, NoEncryption())
    pub = priv.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw)
    return raw.hex() + " " + base64.b64encode(pub).decode()


def shared(priv_hex, pub_b64):
    priv = X25519PrivateKey.from_private_bytes(bytes.fromhex(priv_hex))
    pub = X25519PublicKey.from_public_bytes(base64.b64decode(pub_b64, validate=True))
    return priv.exchange(pub).hex()


def sign(key, ts, pub_b64):
    mac = hmac.new(key.encode(), (pub_b64 + "|" + ts).encode("ascii"), hashlib.sha256)
    return base64.b64encode(mac.digest()).decode()


def seal(key_hex, sid_hex, plain_hex):
    sid = bytes.fromhex(sid_hex)
    nonce = os.urandom(12)
    body = AESGCM(bytes.fromhex(key_hex)).encrypt(nonce, bytes.fromhex(plain_hex), None)
    return (b"NM\x01\x00" + bytes([len(sid)]) + sid + nonce + body).hex()


def open_(key_hex, sid_hex, frame_hex):
    frame = bytes.fromhex(frame_hex)
    sid = bytes.fromhex(sid_hex)
    if frame[:3] != b"NM\x01" or frame[4] != len(sid) or frame[5:5 + len(sid)] != sid:
        raise ValueError("bad frame head")
    at = 5 + len(sid)
    return AESGCM(bytes.fromhex(key_hex)).decrypt(frame[at:at + 12], frame[at + 12:], None).hex()


COMMANDS = {"keypair": keypair, "shared": shared, "sign": sign, "seal": seal, "open": open_}

if __name__ == "__main__":
    try:
        print(COMMANDS[sys.argv[1]](*sys.argv[2:]))
    except Exception as e:  # the caller only needs to see the refusal
        print(f"{type(e).__name__}: {e}", file=sys.stderr)
        sys.exit(1)
