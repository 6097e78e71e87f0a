"""Sealed frame and key-exchange primitives, as the service side sees them.

Frame: "NM", version 1, reserved byte, L, session id (L bytes), 12-byte nonce,
AES-256-GCM ciphertext with its 16-byte tag, no associated data. The AES key
is the raw X25519 shared secret.
"""

import base64
import hashlib
import hmac
import os

from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat

MAGIC = b"NM"
VERSION = 1
NONCE_LEN = 12
TAG_LEN = 16


class FrameError(Exception):
    """A frame that cannot be parsed; `kind` tells the header fault from a decryption fault."""

    def __init__(self, kind, text):
        super().__init__(text)
        self.kind = kind  # "format" or "decrypt"


def looks_like_frame(body):
    return len(body) >= 2 and body[:2] == MAGIC


def frame_session_id(frame):
    """The session id bytes of a frame, checking only the header."""
    if len(frame) < 33:
        raise FrameError("format", "frame too short")
    if frame[:2] != MAGIC:
        raise FrameError("format", "bad magic")
    if frame[2] != VERSION:
        raise FrameError("format", "unsupported version")
    sid_len = frame[4]
    if sid_len == 0 or len(frame) < sid_len + 33:
        raise FrameError("format", "bad length")
    return bytes(frame[5:5 + sid_len])


def open_frame(frame, key):
    """Returns (session id, plaintext). Raises FrameError."""
    sid = frame_session_id(frame)
    nonce = bytes(frame[5 + len(sid):17 + len(sid)])
    try:
        plain = AESGCM(key).decrypt(nonce, bytes(frame[17 + len(sid):]), None)
    except InvalidTag:
        raise FrameError("decrypt", "authentication failed") from None
    return sid, plain


def seal_frame(sid, key, plaintext, reserved=0):
    if not 1 <= len(sid) <= 255:
        raise ValueError("session id length")
    nonce = os.urandom(NONCE_LEN)
    body = AESGCM(key).encrypt(nonce, plaintext, None)
    return MAGIC + bytes([VERSION, reserved, len(sid)]) + sid + nonce + body


def b64(data):
    return base64.b64encode(data).decode("ascii")


def b64decode_strict(text):
    if not isinstance(text, str):
        raise ValueError("not a text")
    return base64.b64decode(text.encode("ascii"), validate=True)


def exchange_signature(signing_key, client_public_key_text, timestamp):
    """Base64 HMAC-SHA256 over the key text as sent, "|" and the decimal timestamp."""
    msg = (client_public_key_text + "|" + str(timestamp)).encode("utf-8")
    return b64(hmac.new(signing_key.encode("utf-8"), msg, hashlib.sha256).digest())


def new_keypair():
    priv = X25519PrivateKey.generate()
    pub = priv.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw)
    return priv, pub


def shared_secret(priv, peer_public_bytes):
    """Raises ValueError for a wrong length or a low-order peer key."""
    return priv.exchange(X25519PublicKey.from_public_bytes(peer_public_bytes))
