// The raw draw behind the shuffle pick, replaceable so that tests can name the numbers drawn.
#pragma once

#include <cstdint>
#include <functional>

namespace orlina {

// Takes the largest allowed value and returns a number from 0 to it. An empty function puts
// the player's own generator back.
using RandomDraw = std::function<int64_t(int64_t max)>;
void setRandomDraw(RandomDraw draw);

}  // namespace orlina
