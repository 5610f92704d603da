#pragma once

namespace zavod {

// Home thread: between these, the thread also serves the requests of peers (the phone server
// listening), and its awaited jobs wait for their answers only as long as a look-up by key takes,
// so that the requests behind a job are read and queued while it runs. Pairs nest, one for each
// server.
void beginServingPeers();
void endServingPeers();

} // namespace zavod
