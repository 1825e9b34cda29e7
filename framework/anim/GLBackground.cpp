#include "GLBackground.h"

GLBackground::GLBackground()
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
    initState();
}

GLBackground::~GLBackground() = default;

void GLBackground::initState()
{
    // No animation has any state to rebuild yet.
}
