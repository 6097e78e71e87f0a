"""Sealed frame and key-exchange primitives, as the service side sees them.

Frame: "NM", version 1, reserved byte, L, session id (L bytes), 12-byte nonce,
AES-256-GCM ciphertext with its 16-byte tag, no associated data. The AES key
is the raw X25519 shared secret.
"""

import base64
import hashlib
import hmac
import os
import threading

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


class _KeyedGcm:
    """AES-256-GCM with the key set up once, through cryptography's OpenSSL binding.

    The cryptography releases shipped with older distributions set AESGCM up
    from scratch on every call (cipher lookup, context, key schedule): some
    20-50 us per frame, which was most of what a sealed call cost here over a
    plain one. Only the nonce changes from frame to frame, so one keyed
    context per direction does. Same interface as AESGCM, without associated
    data."""

    def __init__(self, key):
        self._ctx = []
        for enc in (1, 0):
            ctx = _ffi.gc(_lib.EVP_CIPHER_CTX_new(), _lib.EVP_CIPHER_CTX_free)
            if ctx == _NULL or _init(ctx, _GCM, _NULL, key, _NULL, enc) != 1:
                raise ValueError("cannot set up AES-256-GCM")
            self._ctx.append(ctx)
        self._lock = threading.Lock()  # one session may be used on several connections
        self._outlen = _ffi.new("int *")
        self._buf = _ffi.new("unsigned char[]", 4096)  # grown on demand, used under the lock
        self._size = 4096

    def _buffer(self, size):
        if size > self._size:
            self._size = max(size, 2 * self._size)
            self._buf = _ffi.new("unsigned char[]", self._size)
        return self._buf

    def encrypt(self, nonce, data, associated_data):
        assert associated_data is None and len(nonce) == NONCE_LEN
        n = len(data)
        with self._lock:
            ctx, out, outlen = self._ctx[0], self._buffer(n + TAG_LEN), self._outlen
            if (_init(ctx, _NULL, _NULL, _NULL, nonce, 1) != 1
                    or (n and _update(ctx, out, outlen, data, n) != 1)
                    or _final(ctx, _NULL, outlen) != 1
                    or _ctrl(ctx, _GET_TAG, TAG_LEN, out + n) != 1):
                raise ValueError("AES-256-GCM sealing failed")
            return _ffi.buffer(out, n + TAG_LEN)[:]

    def decrypt(self, nonce, data, associated_data):
        assert associated_data is None
        n = len(data) - TAG_LEN
        if len(nonce) != NONCE_LEN or n < 0:
            raise InvalidTag()
        with self._lock:
            ctx, out, outlen = self._ctx[1], self._buffer(max(n, TAG_LEN)), self._outlen
            # The tag is checked by the final call; a wrong one fails it.
            if (_init(ctx, _NULL, _NULL, _NULL, nonce, 0) != 1
                    or _ctrl(ctx, _SET_TAG, TAG_LEN, data[n:]) != 1
                    or (n and _update(ctx, out, outlen, data[:n], n) != 1)
                    or _final(ctx, out + n, outlen) != 1):
                raise InvalidTag()
            return _ffi.buffer(out, n)[:]


def _keyed_gcm_available():
    """Newer cryptography releases do AESGCM in Rust, fast already, and no longer
    bind these functions; they then use AESGCM as it is."""
    try:
        from cryptography.hazmat.bindings.openssl.binding import Binding
        lib = Binding().lib
        names = ("EVP_get_cipherbyname", "EVP_CIPHER_CTX_new", "EVP_CIPHER_CTX_free",
                 "EVP_CipherInit_ex", "EVP_CipherUpdate", "EVP_CipherFinal_ex",
                 "EVP_CIPHER_CTX_ctrl", "EVP_CTRL_AEAD_GET_TAG", "EVP_CTRL_AEAD_SET_TAG")
        if not all(hasattr(lib, n) for n in names):
            return None
        gcm = lib.EVP_get_cipherbyname(b"aes-256-gcm")
        return (lib, Binding().ffi, gcm) if gcm != Binding().ffi.NULL else None
    except Exception:  # any trouble here only means the slower path
        return None


_binding = _keyed_gcm_available()
if _binding:
    _lib, _ffi, _GCM = _binding
    _NULL = _ffi.NULL
    _init, _update, _final, _ctrl = (_lib.EVP_CipherInit_ex, _lib.EVP_CipherUpdate,
                                     _lib.EVP_CipherFinal_ex, _lib.EVP_CIPHER_CTX_ctrl)
    _GET_TAG, _SET_TAG = _lib.EVP_CTRL_AEAD_GET_TAG, _lib.EVP_CTRL_AEAD_SET_TAG


def session_cipher(key):
    """The AES-GCM object of a session key, made once per session and reused for
    every frame. `key` may be such an object already."""
    if not isinstance(key, (bytes, bytearray)):
        return key
    if _binding and len(key) == 32:
        try:
            return _KeyedGcm(bytes(key))
        except ValueError:
            pass
    return AESGCM(key)


def open_frame(frame, key):
    """Returns (session id, plaintext). `key` is the raw key or its session_cipher.
    Raises FrameError."""
    sid = frame_session_id(frame)
    at = 5 + len(sid)
    try:
        plain = session_cipher(key).decrypt(bytes(frame[at:at + NONCE_LEN]),
                                            bytes(frame[at + NONCE_LEN:]), None)
    except InvalidTag:
        raise FrameError("decrypt", "authentication failed") from None
    return sid, plain


def seal_frame(sid, key, plaintext, reserved=0):
    if not 1 <= len(sid) <= 255:
        raise ValueError("session id length")
    nonce = os.urandom(NONCE_LEN)
    body = session_cipher(key).encrypt(nonce, plaintext, None)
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
