"""A throwaway self-signed certificate for 127.0.0.1, made by the openssl
command, for the loopback servers of the tests: its PEM file is the trust a
client needs."""
import os
import ssl
import subprocess


def server_context(folder):
    """Makes cert.pem and key.pem in folder; returns the certificate's file
    and a server context that presents it."""
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return cert, context
