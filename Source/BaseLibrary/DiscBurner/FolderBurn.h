#pragma once

namespace discburner {

// Makes the burn state, so that it outlives whoever calls EndBurns.
void PrepareBurns();
// Cancels a running burn and waits for its thread (the library is going).
void EndBurns();

}  // namespace discburner
