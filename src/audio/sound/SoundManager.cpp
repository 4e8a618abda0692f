#include "audio/sound/SoundManager.h"

SoundManager::SoundManager() = default;

SoundManager::~SoundManager() = default;

void SoundManager::doFrame() {
    SimpleManager::doFrame();
}
