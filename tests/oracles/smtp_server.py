#!/usr/bin/env python3
"""An SMTP server on 127.0.0.1 (aiosmtpd) that records the mails it takes.

Usage: smtp_server.py [--tls] [--auth USER:PASSWORD]
With --tls it offers STARTTLS with a throwaway self-signed certificate for
127.0.0.1 (made by the openssl command) and takes nothing before it; the
certificate's PEM file is the trust a client needs.
With --auth it takes mail only after AUTH with that account, and offers AUTH
only on an encrypted channel.
Prints "PORT CERTFILE" on the first line (CERTFILE "-" without --tls), then
serves until stdin closes (or 600 s pass), then prints the mails as one JSON
array: mail_from, rcpt_tos, tls (the session was encrypted), and the message
as Python's email package reads it: subject (decoded), from, to,
content_type, charset, transfer_encoding and body (the decoded text).
"""
import asyncio
import email
import email.header
import email.policy
import json
import shutil
import sys
import tempfile
import threading

import system_python
import tls_certificate

try:
    from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword
except ImportError:
    system_python.rerun()
    raise

LIFETIME = 600
arguments = sys.argv[1:]
tls = "--tls" in arguments
account = arguments[arguments.index("--auth") + 1].encode().split(b":", 1) if "--auth" in arguments else None
mails = []


class Recorder:
    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.content, policy=email.policy.compat32)
        mails.append({
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": session.ssl is not None,
            "subject": str(email.header.make_header(email.header.decode_header(message["Subject"] or ""))),
            "from": message["From"],
            "to": message["To"],
            "content_type": message.get_content_type(),
            "charset": message.get_content_charset(),
            "transfer_encoding": message["Content-Transfer-Encoding"],
            "body": message.get_payload(decode=True).decode(message.get_content_charset() or "ascii"),
        })
        return "250 OK"


def authenticate(server, session, envelope, mechanism, auth_data):
    accepted = isinstance(auth_data, LoginPassword) and [auth_data.login, auth_data.password] == account
    return AuthResult(success=accepted)


folder = tempfile.mkdtemp()
cert, context = tls_certificate.server_context(folder) if tls else ("-", None)
options = {"hostname": "127.0.0.1", "tls_context": context, "require_starttls": tls}
if account:
    options.update(authenticator=authenticate, auth_required=True)
loop = asyncio.new_event_loop()
server = loop.run_until_complete(loop.create_server(lambda: SMTP(Recorder(), loop=loop, **options), "127.0.0.1", 0))
print(server.sockets[0].getsockname()[1], cert, flush=True)
threading.Thread(target=lambda: (sys.stdin.read(), loop.call_soon_threadsafe(loop.stop)), daemon=True).start()
loop.call_later(LIFETIME, loop.stop)
loop.run_forever()
server.close()
shutil.rmtree(folder)
print(json.dumps(mails), flush=True)
