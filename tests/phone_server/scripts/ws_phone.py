#!/usr/bin/env python3
"""A phone of the live channel written with another WebSocket implementation than the till's.

Usage: ws_phone.py <url> <messages>
Connects, prints every message it receives (one per line) until it has <messages>, then sends
{"type": "ping", "t": 7}, prints the answer and closes. A refused upgrade prints
"refused <status>". Loopback only; every wait is bounded.
"""
import asyncio
import json
import sys

import websockets


async def main(url, count):
    try:
        async with websockets.connect(url, open_timeout=10, close_timeout=2) as socket:
            for _ in range(count):
                print(await asyncio.wait_for(socket.recv(), 10), flush=True)
            await socket.send(json.dumps({"type": "ping", "t": 7}))
            print(await asyncio.wait_for(socket.recv(), 10), flush=True)
    except websockets.exceptions.InvalidStatusCode as refused:
        print(f"refused {refused.status_code}", flush=True)


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], int(sys.argv[2])))
