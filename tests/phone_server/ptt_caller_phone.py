#!/usr/bin/python3
"""A caller-ID phone for the push-to-talk end-to-end test.

Pairs with the till through its pairing code, opens the live socket, waits for the waiter of the
given name in the peer list, presses towards it, sends an offer, waits for the waiter's answer, releases and
closes. Prints one JSON line per step it passed and exits 0 when every step passed.
Usage: ptt_caller_phone.py <port> <pairing code> <waiter name>
"""

import asyncio
import json
import sys
import urllib.request

import websockets

TIMEOUT = 10


def pair(port, code):
    body = json.dumps({"code": code, "deviceName": "Python desk"}).encode()
    request = urllib.request.Request(
        f"http://127.0.0.1:{port}/api/v1/auth/device/pair", data=body,
        headers={"content-type": "application/json"}, method="POST")
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    with opener.open(request, timeout=TIMEOUT) as reply:
        return json.loads(reply.read())["token"]


def step(name, **fields):
    print(json.dumps({"step": name, **fields}), flush=True)


async def next_of(socket, wanted):
    while True:
        message = json.loads(await asyncio.wait_for(socket.recv(), TIMEOUT))
        if message.get("type") == wanted:
            return message


async def run(port, code, waiter_name):
    token = pair(port, code)
    step("paired")
    async with websockets.connect(f"ws://127.0.0.1:{port}/ws?token={token}", open_timeout=TIMEOUT) as socket:
        await next_of(socket, "hello")
        config = await next_of(socket, "ptt.config")
        step("config", maxTalkSeconds=config["maxTalkSeconds"])
        waiter_id = None
        while waiter_id is None:
            peers = await next_of(socket, "ptt.peers")
            waiter_id = next((p["peerId"] for p in peers["peers"] if p["name"] == waiter_name), None)
        step("waiter listed")
        await socket.send(json.dumps({"type": "ptt.press", "to": waiter_id}))
        granted = await next_of(socket, "ptt.granted")
        assert granted["to"] == waiter_id, granted
        step("granted")
        offer = {"kind": "offer", "sdp": "v=0\r\ns=python\r\n", "seq": 1}
        await socket.send(json.dumps({"type": "rtc", "to": waiter_id, "data": offer}))
        answer = await next_of(socket, "rtc")
        assert answer["from"]["peerId"] == waiter_id, answer
        assert answer["data"]["kind"] == "answer", answer
        step("answered", sdp=answer["data"]["sdp"])
        await socket.send(json.dumps({"type": "ptt.release", "to": waiter_id}))
        await socket.send(json.dumps({"type": "ping", "t": "done"}))
        pong = await next_of(socket, "pong")
        assert pong["t"] == "done", pong
        step("released")


def main():
    port, code, waiter_name = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    asyncio.run(asyncio.wait_for(run(port, code, waiter_name), 4 * TIMEOUT))


if __name__ == "__main__":
    main()
