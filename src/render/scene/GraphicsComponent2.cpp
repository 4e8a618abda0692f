#include "render/scene/GraphicsComponent2.h"

GraphicsComponent2::GraphicsComponent2() : visible(true) {}

GraphicsComponent2::~GraphicsComponent2() = default;
