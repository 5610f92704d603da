#!/usr/bin/env python3
"""A phone of the live channel written with another WebSocket implementation than the till's.

Usage: ws_phone.py <url> <messages>
       ws_phone.py <url> until-closed
Connects, prints every message it receives (one per line) until it has <messages>, then sends
{"type": "ping", "t": 7}, prints the answer and closes. With "until-closed" it prints every message
until the server closes the socket, then "closed <code> <reason>" (or "still open" after 30 s). A
refused upgrade prints "refused <status>". Loopback only; every wait is bounded.
"""
import asyncio
import json
import sys

import websockets


async def read_until_closed(socket):
    try:
        while True:
            print(await socket.recv(), flush=True)
    except websockets.exceptions.ConnectionClosed:
        print(f"closed {socket.close_code} {socket.close_reason}", flush=True)


async def main(url, count):
    try:
        async with websockets.connect(url, open_timeout=10, close_timeout=2) as socket:
            if count is None:
                try:
                    await asyncio.wait_for(read_until_closed(socket), 30)
                except asyncio.TimeoutError:
                    print("still open", flush=True)
                return
            for _ in range(count):
                print(await asyncio.wait_for(socket.recv(), 10), flush=True)
            await socket.send(json.dumps({"type": "ping", "t": 7}))
            print(await asyncio.wait_for(socket.recv(), 10), flush=True)
    except websockets.exceptions.InvalidStatusCode as refused:
        print(f"refused {refused.status_code}", flush=True)


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], None if sys.argv[2] == "until-closed" else int(sys.argv[2])))
