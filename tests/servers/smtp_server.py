#!/usr/bin/python3
"""SMTP server for the mail tests, on 127.0.0.1 on a free port; prints "PORT <n>" when ready.

--mode plain (no TLS, no AUTH), starttls (STARTTLS and AUTH required) or tls (TLS from the
start, AUTH required); --user/--password for AUTH; --refuse ADDRESS refuses that recipient;
--mode drop answers like a server and closes the connection in the middle of DATA;
--discard accepts messages without reading them (benchmarks).
Each received message is parsed with Python's email package and described in a file
<n>.txt in --out, one item per line, tab-separated:
  auth <user>; from <envelope sender>; rcpt <recipient>; header <name> <value>;
  address <field> <address> (each address Python reads in To, From, Cc and Reply-To);
  part <content type> <file name> <base64 of the decoded payload>; defects <count>;
  raw <base64 of the message as received, dots unstuffed>;
  wire <base64 of the bytes that came after the server's 354 reply, up to the end of data>
"""
import argparse
import asyncio
import base64
import email
import email.policy
import os
import ssl

from aiosmtpd.smtp import SMTP, AuthResult


ADDRESS_FIELDS = ("to", "from", "cc", "reply-to")


def describe(envelope, user, wire):
    data = envelope.original_content or envelope.content
    message = email.message_from_bytes(data, policy=email.policy.default)
    lines = ["auth\t%s" % (user or ""), "from\t%s" % envelope.mail_from]
    lines += ["rcpt\t%s" % r for r in envelope.rcpt_tos]
    for name, value in message.items():
        lines.append("header\t%s\t%s" % (name, str(value).replace("\n", " ").replace("\r", " ")))
        if name.lower() in ADDRESS_FIELDS:
            lines += ["address\t%s\t%s" % (name, a.addr_spec) for a in getattr(value, "addresses", ())]
            lines += ["name\t%s\t%s" % (name, base64.b64encode(a.display_name.encode("utf-8", "surrogateescape")).decode())
                      for a in getattr(value, "addresses", ())]
    defects = len(message.defects)
    for part in message.walk():
        defects += len(part.defects)
        if part.is_multipart():
            lines.append("part\t%s\t\t" % part.get_content_type())
            continue
        payload = part.get_payload(decode=True) or b""
        lines.append("part\t%s\t%s\t%s" % (part.get_content_type(), part.get_filename() or "",
                                           base64.b64encode(payload).decode()))
    lines.append("defects\t%d" % defects)
    lines.append("raw\t%s" % base64.b64encode(data).decode())
    lines.append("wire\t%s" % base64.b64encode(wire).decode())
    return "\n".join(lines) + "\n"


class RecordingSMTP(SMTP):
    """Keeps every byte the client sent, so that the message can be read as it travelled."""

    def data_received(self, data):
        if not hasattr(self, "wire"):
            self.wire = bytearray()
        self.wire += data
        super().data_received(data)

    async def smtp_DATA(self, arg):
        # The client sends the message only after the 354 reply: what has arrived by now
        # is the dialogue before it.
        self.data_start = len(getattr(self, "wire", b""))
        await super().smtp_DATA(arg)


class Handler:
    def __init__(self, out, refuse, discard):
        self.out = out
        self.refuse = refuse
        self.discard = discard
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address == self.refuse:
            return "550 no such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.discard:
            return "250 Message accepted"
        self.count += 1
        user = session.auth_data.login.decode() if session.auth_data else ""
        path = os.path.join(self.out, "%d.txt" % self.count)
        with open(path + ".part", "w") as f:
            f.write(describe(envelope, user, bytes(server.wire[server.data_start:])))
        os.rename(path + ".part", path)
        return "250 Message accepted"


class Dropper(asyncio.Protocol):
    """Answers EHLO, MAIL, RCPT and DATA, then closes after the first bytes of the message."""

    def connection_made(self, transport):
        self.transport = transport
        self.in_data = False
        transport.write(b"220 dropper ESMTP\r\n")

    def data_received(self, data):
        if self.in_data:
            self.transport.close()
            return
        for line in data.split(b"\r\n"):
            word = line[:4].upper()
            if word in (b"EHLO", b"HELO"):
                self.transport.write(b"250 dropper\r\n")
            elif word in (b"MAIL", b"RCPT"):
                self.transport.write(b"250 OK\r\n")
            elif word == b"DATA":
                self.in_data = True
                self.transport.write(b"354 go ahead\r\n")
            elif word == b"QUIT":
                self.transport.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--mode", default="plain")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--refuse", default="")
    parser.add_argument("--discard", action="store_true", help="accept messages unread (benchmarks)")
    args = parser.parse_args()

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = auth_data.login.decode() == args.user and auth_data.password.decode() == args.password
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)

    context = None
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    handler = Handler(args.out, args.refuse, args.discard)

    def factory():
        if args.mode == "drop":
            return Dropper()
        if args.mode == "plain":
            return RecordingSMTP(handler, hostname="localhost", data_size_limit=None)
        return RecordingSMTP(handler, hostname="localhost", data_size_limit=None, authenticator=authenticator,
                    auth_required=True,
                    auth_require_tls=args.mode == "starttls",
                    tls_context=context if args.mode == "starttls" else None,
                    require_starttls=args.mode == "starttls")

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(
        factory, "127.0.0.1", 0, ssl=context if args.mode == "tls" else None))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    loop.run_forever()


if __name__ == "__main__":
    main()
