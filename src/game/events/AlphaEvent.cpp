/*
 * Starts all three script flags cleared.
 */
#include "game/events/AlphaEvent.h"

AlphaEvent::AlphaEvent() : redState(false), greenState(false), blueState(false) {}

AlphaEvent::~AlphaEvent() = default;
