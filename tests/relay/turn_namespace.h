#pragma once

namespace zavod::test {

// The relay's tests run inside a network namespace of their own, so that its fixed ports are
// free and its peers can be private addresses that reach nothing outside: a veth pair whose till
// end carries 10.203.0.1 to 10.203.0.3, 192.168.1.10, 10.0.0.4 and 100.64.1.2. The namespace
// ends with the process, so nothing is left behind whatever the outcome.
//
// In a test: `if (!insideTurnNamespace()) { runInsideTurnNamespace(); return; }`. Outside, the
// test program runs that one test again inside a fresh namespace and reports its result; without
// root it skips, saying why, and as root a namespace that cannot be made fails.
bool insideTurnNamespace();
void runInsideTurnNamespace();

} // namespace zavod::test
