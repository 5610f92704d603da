#!/usr/bin/env python3
"""A caller-ID phone written with another WebSocket implementation than the till's.

Usage: call_phone.py <url> <phone> <call id>
Connects to the live channel at <url> (with its token), reports one ringing call
{"type": "call", "phone": <phone>, "id": <call id>} once the connect messages are in, and prints
every message it receives, one per line, until its standard input closes. A refused upgrade
prints "refused <status>". Loopback only; it gives up after 90 s in all.
"""
import asyncio
import json
import sys
import threading

import websockets

CONNECT_MESSAGES = 3
LIFETIME = 90


async def main(url, phone, call_id):
    loop = asyncio.get_running_loop()
    stdin_closed = asyncio.Event()

    def watch_stdin():
        sys.stdin.read()
        loop.call_soon_threadsafe(stdin_closed.set)

    # A daemon thread: a read still blocked when the phone gives up does not hold the exit.
    threading.Thread(target=watch_stdin, daemon=True).start()
    try:
        async with websockets.connect(url, open_timeout=10, close_timeout=2) as socket:
            for _ in range(CONNECT_MESSAGES):
                print(await asyncio.wait_for(socket.recv(), 10), flush=True)
            await socket.send(json.dumps({"type": "call", "phone": phone, "id": call_id}))

            async def listen():
                async for message in socket:
                    print(message, flush=True)

            listening = asyncio.ensure_future(listen())
            closed = asyncio.ensure_future(stdin_closed.wait())
            await asyncio.wait({listening, closed}, timeout=LIFETIME, return_when=asyncio.FIRST_COMPLETED)
            listening.cancel()
            closed.cancel()
    except websockets.exceptions.InvalidStatusCode as refused:
        print(f"refused {refused.status_code}", flush=True)


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], sys.argv[2], sys.argv[3]))
