"""A certificate authority made for one test run, and the certificates the
fake release server presents: one for 127.0.0.1/localhost signed by it, one
for another host name signed by it, and one signed by an authority nobody
trusts. Only the test Wine prefix (through qv_trust_root) and the native
tests' transport (through a CA file) ever trust it."""
import datetime
import ipaddress
import os

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID


def _name(cn):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)])


def _authority(cn):
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    now = datetime.datetime.utcnow()
    cert = (x509.CertificateBuilder()
            .subject_name(_name(cn)).issuer_name(_name(cn))
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=30))
            .add_extension(x509.BasicConstraints(ca=True, path_length=0), critical=True)
            .add_extension(x509.KeyUsage(digital_signature=True, key_cert_sign=True, crl_sign=True,
                                         content_commitment=False, key_encipherment=False,
                                         data_encipherment=False, key_agreement=False,
                                         encipher_only=False, decipher_only=False), critical=True)
            .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), critical=False)
            .sign(key, hashes.SHA256()))
    return key, cert


def _leaf(ca_key, ca_cert, names, ips):
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    now = datetime.datetime.utcnow()
    alt = [x509.DNSName(n) for n in names] + [x509.IPAddress(ipaddress.ip_address(i)) for i in ips]
    cert = (x509.CertificateBuilder()
            .subject_name(_name(names[0])).issuer_name(ca_cert.subject)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=7))
            .add_extension(x509.SubjectAlternativeName(alt), critical=False)
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .add_extension(x509.ExtendedKeyUsage([x509.oid.ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
            .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(ca_key.public_key()), critical=False)
            .sign(ca_key, hashes.SHA256()))
    return key, cert


def _write_pair(folder, stem, key, cert, chain=()):
    with open(os.path.join(folder, stem + ".key"), "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    with open(os.path.join(folder, stem + ".pem"), "wb") as f:
        for c in (cert, *chain):
            f.write(c.public_bytes(serialization.Encoding.PEM))


def make(folder):
    """Writes ca.pem, ca.der and the server pairs good, wronghost, untrusted."""
    os.makedirs(folder, exist_ok=True)
    ca_key, ca_cert = _authority("Quorvex test authority (this run only)")
    with open(os.path.join(folder, "ca.pem"), "wb") as f:
        f.write(ca_cert.public_bytes(serialization.Encoding.PEM))
    with open(os.path.join(folder, "ca.der"), "wb") as f:
        f.write(ca_cert.public_bytes(serialization.Encoding.DER))
    # Wine matches the host only against DNS names and the common name, so
    # the loopback address is there as a name too.
    key, cert = _leaf(ca_key, ca_cert, ["localhost", "127.0.0.1"], ["127.0.0.1"])
    _write_pair(folder, "good", key, cert)
    key, cert = _leaf(ca_key, ca_cert, ["wrong-host.example"], [])
    _write_pair(folder, "wronghost", key, cert)
    other_key, other_cert = _authority("Untrusted authority")
    key, cert = _leaf(other_key, other_cert, ["localhost", "127.0.0.1"], ["127.0.0.1"])
    _write_pair(folder, "untrusted", key, cert)
